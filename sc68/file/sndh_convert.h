// SNDH files (Atari ST music with its own replay code), converted into a disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "file/file68.h"
#include "file/load_reason.h"

namespace sc68 {

// True when the tag "SNDH" lies within the first 56 bytes.
bool isSndh(const std::uint8_t* bytes, std::size_t size);

// Converts an SNDH file into one disk (the mapping is described in the source).
// On failure returns null and sets `reason`.
disk* convertSndh(const std::uint8_t* bytes, std::size_t size, LoadReason& reason);

}  // namespace sc68
