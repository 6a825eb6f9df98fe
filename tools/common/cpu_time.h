// The CPU time the benchmarks measure: the calling thread's, so that other
// threads and processes on the machine do not count.
#pragma once

namespace tool {

// Seconds of CPU the calling thread has used (the process's where the system
// has no per-thread clock).
double threadCpuSeconds();

}  // namespace tool
