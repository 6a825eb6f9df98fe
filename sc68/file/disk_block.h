// The one block a loaded disk lives in, and the checks that complete a disk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "file/file68.h"

namespace sc68 {

// Zero bytes kept after a disk's body, so that a text running to the body's
// end still ends inside the block.
constexpr std::size_t bodyPadding = 3;

// A zero-filled block holding a disk record followed by `bodySize` bytes and
// the padding. Null when the memory cannot be had.
disk* allocateDisk(std::size_t bodySize);

// The body bytes that follow the record.
std::uint8_t* diskBody(disk* loaded);

// Validates and completes a disk as read: defaults, lengths, start times,
// hardware, and the texts and data each music takes over from the one before.
// Records the failure's own message and returns false when the disk is not
// playable.
bool validateDisk(disk& loaded);

}  // namespace sc68
