/*
 * Finds the settings file and turns its lines into a Config. loadConfig starts from the defaults
 * and overwrites a value only when a line under a known section parses, so a missing file, an
 * unknown key or a malformed number changes nothing. Port entries are kept as text, and portPath
 * chooses between them and the default device when a port is looked up.
 */
#include "platform/brellix/config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>

namespace brellix {

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool number(const std::string& text, int& out)
{
    // Digits only, so a sign is refused, and at most nine of them, because 999999999 still fits
    // the int that atoi returns. On refusal `out` keeps its value.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return false;
    out = std::atoi(text.c_str());
    return true;
}

} // namespace

std::string Config::portPath(int n) const
{
    const auto it = ports.find(n);
    // An entry left empty, as in "COM3=", counts as absent and gives the default, /dev/ttyS2 for n
    // = 3.
    if (it != ports.end() && !it->second.empty())
        return it->second;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string configPath()
{
    if (const char* env = std::getenv("BRELLIX_CONFIG"); env && *env)
        return env;
    Dl_info info {};
    // dladdr names the loaded file that contains this function, so a shared library finds its own
    // folder, not that of the program using it.
    if (::dladdr(reinterpret_cast<void*>(&configPath), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        const auto slash = self.rfind('/');
        return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/brellix.ini";
    }
    return "brellix.ini";
}

Config loadConfig(const std::string& path)
{
    Config config;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = lower(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        // A trailing comment needs a space before its semicolon: "200 ; gap" becomes "200", while
        // "a;b" stays whole.
        if (const auto semi = value.find(" ;"); semi != std::string::npos)
            value = trim(value.substr(0, semi));
        int n = 0;
        if (section == "ports") {
            if (key.size() > 3 && key.compare(0, 3, "com") == 0 && number(key.substr(3), n) && n >= 1 && n <= 255)
                config.ports[n] = value;
        } else if (section == "timing" && number(value, n)) {
            // Numbers out of range move to the nearest limit: ReplyMs=0 gives 1, Repeats=50 gives
            // 10.
            if (key == "replyms")
                config.timing.replyMs = std::clamp(n, 1, 60000);
            else if (key == "bytems")
                config.timing.byteMs = std::clamp(n, 1, 60000);
            else if (key == "connectms")
                config.timing.connectMs = std::clamp(n, 1, 60000);
            else if (key == "repeats")
                config.timing.repeats = std::clamp(n, 0, 10);
        } else if (section == "network" && key == "loopbackonly" && number(value, n)) {
            config.loopbackOnly = n != 0;
        }
    }
    return config;
}

} // namespace brellix
