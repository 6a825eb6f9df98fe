// Figures about this process: clocks for timing, and its resident memory.
#pragma once
#include <string>
#include <vector>

// Seconds on the monotonic clock, from an arbitrary origin (the calling
// thread's processor time is tools/common's threadCpuSeconds).
double wallSeconds();

struct MappingUse {
    std::string name;  // the mapped file's name, or what the kernel calls it
    double megabytes;
};

struct MemoryUse {
    double peakMegabytes = 0;         // the most this process has had resident
    double residentMegabytes = 0;     // what it has resident now
    std::vector<MappingUse> largest;  // resident now, by mapping, largest first
};

// From /proc/self; zeros and an empty list where it cannot be read.
MemoryUse readMemoryUse(size_t mappings);
