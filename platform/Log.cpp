#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace korlan {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostBytes = 1 << 20, kLongestLine = 4096;
constexpr const char* kNames[] = {"klnupdt.log", "klnupdt.1.log", "klnupdt.2.log"};

struct LogFile {
    std::ofstream file;
    std::size_t bytes = 0;
};

LogFile& Log() {
    static LogFile log;
    return log;
}

// "http://user:password@host/" without the part in front of the host. The last "@" before the path counts, and a
// backslash is as good as a slash: what reads the address is as generous.
void HideCredentials(std::string& line) {
    for (std::size_t at = 0; (at = line.find(':', at)) != std::string::npos; ++at) {
        const auto isSlash = [&](std::size_t i) { return i < line.size() && (line[i] == '/' || line[i] == '\\'); };
        if (!isSlash(at + 1) || !isSlash(at + 2)) continue;
        const std::size_t begin = at + 3, end = std::min(line.find_first_of("/\\?# ", begin), line.size());
        const std::size_t sign = line.rfind('@', end);
        if (sign != std::string::npos && sign >= begin) line.replace(begin, sign - begin, "***");
    }
}

std::string TimeInUtc() {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss clock{now - day};
    std::array<char, 40> text{};
    const int length =
        std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ ", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                      int(clock.minutes().count()), int(clock.seconds().count()), int(clock.subseconds().count()));
    return {text.data(), static_cast<std::size_t>(length)};
}

} // namespace

void BeginLog(const std::string& stateFolder) {
    Log() = {};
    if (stateFolder.empty()) return;
    const fs::path folder = fs::path(std::u8string(stateFolder.begin(), stateFolder.end())) / "korlan";
    std::error_code lost;
    fs::create_directories(folder, lost);
    for (std::size_t i = std::size(kNames) - 1; i > 0; --i)
        fs::rename(folder / kNames[i - 1], folder / kNames[i], lost);
    fs::remove(folder / kNames[0], lost); // opening what is no file could wait
    Log().file.open(folder / kNames[0], std::ios::binary | std::ios::trunc);
    fs::permissions(folder / kNames[0], fs::perms::owner_read | fs::perms::owner_write, lost);
}

void LogLine(std::string_view text) {
    if (!Log().file.is_open() || Log().bytes > kMostBytes) return;
    std::string line(text.substr(0, kLongestLine));
    std::replace_if(
        line.begin(), line.end(), [](unsigned char c) { return c < ' ' || c == 127; }, ' ');
    HideCredentials(line);
    line = TimeInUtc() + line + '\n';
    Log().bytes += line.size();
    if (Log().bytes > kMostBytes) line = TimeInUtc() + "The log is full.\n";
    Log().file.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
}

void LogTrapped(std::string_view procedure, const RuntimeError& error) {
    std::string line = "error " + std::to_string(error.Number()) + " in " + std::string(procedure);
    if (error.Number() == kErrDeliberateAbort) line += ", raised by the program itself";
    if (!error.Description().empty()) line += ": " + error.Description();
    LogLine(line);
}

} // namespace korlan
