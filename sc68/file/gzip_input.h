// gzip-compressed input (named files only), inflated with zlib.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sc68 {

// True when the bytes begin with 1F 8B 08 (gzip, deflate method).
bool isGzip(const std::uint8_t* bytes, std::size_t size);

// Outcome of an inflation: on success `data` is a block from alloc68 of
// `size` bytes for the caller to free68; on failure `data` is null and
// `problem` says why.
struct GzipInflated {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const char* problem = nullptr;
};

// Inflates the first gzip member; more than `limit` bytes of output is refused.
GzipInflated gunzip(const std::uint8_t* bytes, std::size_t size, std::size_t limit);

}  // namespace sc68
