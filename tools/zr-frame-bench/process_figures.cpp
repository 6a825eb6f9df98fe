#include "process_figures.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr double kilobytesPerMegabyte = 1024.0;

double secondsOn(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The kilobytes of a "Name:   1234 kB" line of /proc/self/status.
double statusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1));
    return 0;
}

// A mapping's name: the file's base name, or the kernel's "[heap]",
// "[stack]"...; mappings without one are anonymous memory.
std::string mappingName(const std::string& header)
{
    std::istringstream fields(header);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    if (path.empty())
        return "anonymous memory";
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

double wallSeconds() { return secondsOn(CLOCK_MONOTONIC); }

MemoryUse readMemoryUse(size_t mappings)
{
    MemoryUse use;
    use.peakMegabytes = statusKilobytes("VmHWM") / kilobytesPerMegabyte;
    use.residentMegabytes = statusKilobytes("VmRSS") / kilobytesPerMegabyte;

    // smaps: a header line for each mapping, then "Key: value kB" lines.
    std::map<std::string, double> kilobytes;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, current;
    while (std::getline(smaps, line)) {
        if (line.empty())
            continue;
        if (line.find(':') == std::string::npos || line.find(' ') < line.find(':'))
            current = mappingName(line);
        else if (line.rfind("Rss:", 0) == 0)
            kilobytes[current] += std::stod(line.substr(4));
    }
    for (const auto& [name, size] : kilobytes)
        use.largest.push_back({name, size / kilobytesPerMegabyte});
    std::sort(use.largest.begin(), use.largest.end(),
              [](const MappingUse& a, const MappingUse& b) { return a.megabytes > b.megabytes; });
    if (use.largest.size() > mappings)
        use.largest.resize(mappings);
    return use;
}
