#include "platform/Log.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>

namespace korlan {
namespace {

using test::TempDrive;
using testing::ElementsAre;
using testing::MatchesRegex;

struct LogTest : testing::Test {
    // The log of a start, without the times.
    std::string Log(const std::string& name = "klnupdt.log") const {
        std::ifstream file(drive.Top() / "state" / "korlan" / name);
        std::string texts;
        for (std::string line; std::getline(file, line);) {
            EXPECT_THAT(line.substr(0, 25), MatchesRegex("20..-..-..T..:..:..\\....Z ")) << line;
            texts += line.substr(25) + "\n";
        }
        return texts;
    }
    TempDrive drive;
};

TEST_F(LogTest, KeepsThreeStarts) {
    LogLine("before any start");
    for (const char* start : {"first", "second", "third", "fourth"}) {
        BeginLog(LogFolder());
        LogLine(start);
    }
    EXPECT_EQ(Log() + Log("klnupdt.1.log") + Log("klnupdt.2.log"), "fourth\nthird\nsecond\n");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(drive.Top() / "state" / "korlan"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3U);
}

TEST_F(LogTest, WhatIsWrittenIsOneHarmlessLine) {
    const std::pair<std::string, std::string> lines[] = {
        {"name\r\n2026-01-01T00:00:00.000Z ends: forged\x1B[2J", "name  2026-01-01T00:00:00.000Z ends: forged [2J"},
        {"GET http://user:pass@host/a@b", "GET http://***@host/a@b"},
        {"from https:\\\\u@p@host:8080 to http://host/x and ftp://only@",
         "from https:\\\\***@host:8080 to http://host/x and ftp://***@"},
        {"server http://me:my word@host/files, a@b", "server http://***@host/files, a@b"},
        {"C:\\KORLAN\\a@b, mail@host", "C:\\KORLAN\\a@b, mail@host"},
        {std::string(5000, 'x'), std::string(4096, 'x')},
    };
    for (const auto& [text, written] : lines) {
        BeginLog(LogFolder());
        LogLine(text);
        EXPECT_EQ(Log(), written + "\n");
    }
    BeginLog(LogFolder());
    LogTrapped("Update", RuntimeError(53, "File not found"));
    LogTrapped("Update", RuntimeError(kErrDeliberateAbort));
    EXPECT_EQ(Log(), "error 53 in Update: File not found\nerror 9999 in Update: raised by the program itself\n");
}

TEST_F(LogTest, IsNobodysErrorAndNeverGrowsOn) {
    BeginLog(LogFolder());
    for (int i = 0; i < 3000; ++i) LogLine(std::string(1000, 'x'));
    EXPECT_LT(std::filesystem::file_size(drive.Top() / "state" / "korlan" / "klnupdt.log"), (1U << 20) + 100);
    EXPECT_TRUE(Log().ends_with("x\nThe log is full.\n"));

    std::filesystem::remove_all(drive.Top() / "state");
    std::ofstream(drive.Top() / "state") << "a file in the folder's place";
    for (const std::string& folder : {LogFolder(), std::string("/proc/none"), std::string()}) {
        BeginLog(folder);
        LogLine("lost");
    }
    const test::ScopedVariable full("XDG_STATE_HOME", (drive.Top() / "other").string());
    std::filesystem::create_directories(drive.Top() / "other" / "korlan" / "klnupdt.log" / "folder");
    std::filesystem::create_directories(drive.Top() / "other" / "korlan" / "klnupdt.1.log" / "folder");
    BeginLog(LogFolder());
    LogLine("lost");
}

} // namespace
} // namespace korlan
