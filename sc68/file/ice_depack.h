// Pack-Ice ("ICE!") depacker, for the Atari files that arrive packed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sc68 {

constexpr std::size_t iceHeaderSize = 12;

// True when the bytes begin with the "ICE!" tag, or with the "Ice!" tag of
// the older packer versions, which iceDepack refuses (so that such a file is
// never mistaken for what it packs).
bool isIcePacked(const std::uint8_t* bytes, std::size_t size);

// Outcome of a depack. On success `data` is a block from alloc68 of `size`
// bytes that the caller releases with free68; on failure `data` is null and
// `problem` says why.
struct IceDepacked {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const char* problem = nullptr;
};

// Unpacks a whole "ICE!" file. The unpacked size is refused above `limit`;
// every read and write is checked against the input and the output.
IceDepacked iceDepack(const std::uint8_t* bytes, std::size_t size, std::size_t limit);

}  // namespace sc68
