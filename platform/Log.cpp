#include "platform/Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

namespace korlan {
namespace {

constexpr std::size_t kMostBytes = 1 << 20, kLongestLine = 4096;
constexpr const char* kNames[] = {"klnupdt.log", "klnupdt.1.log", "klnupdt.2.log"};

struct LogFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose}; // a stream would double the program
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
        const std::size_t begin = at + 3, end = std::min(line.find_first_of("/\\?#", begin), line.size());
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

void BeginLog(const std::string& folder) {
    Log() = {};
    if (folder.empty()) return;
    const auto path = [&](std::size_t i) { return folder + "/" + kNames[i]; };
    constexpr std::size_t kLast = std::size(kNames) - 1;
    std::remove(path(kLast).c_str());
    for (std::size_t i = kLast; i > 0; --i) std::rename(path(i - 1).c_str(), path(i).c_str());
    std::remove(path(0).c_str()); // opening what is no file could wait
    Log().file.reset(std::fopen(path(0).c_str(), "wb"));
}

void LogLine(std::string_view text) {
    if (!Log().file || Log().bytes > kMostBytes) return;
    std::string line(text.substr(0, kLongestLine));
    std::replace_if(
        line.begin(), line.end(), [](unsigned char c) { return c < ' ' || c == 127; }, ' ');
    HideCredentials(line);
    line = TimeInUtc() + line + '\n';
    Log().bytes += line.size();
    if (Log().bytes > kMostBytes) line = TimeInUtc() + "The log is full.\n";
    std::fwrite(line.data(), 1, line.size(), Log().file.get());
    std::fflush(Log().file.get());
}

void LogTrapped(std::string_view procedure, const RuntimeError& error) {
    std::string line = "error " + std::to_string(error.Number()) + " in " + std::string(procedure);
    if (!error.Description().empty()) line += ": " + error.Description();
    LogLine(line);
}

} // namespace korlan
