// Reading an SC68 file: the base chunk and the walk over the chunks of its body.
#pragma once
#include <cstddef>
#include <cstdint>

#include "file/file68.h"
#include "file/load_reason.h"

namespace sc68 {

constexpr std::size_t sc68IdSize = 56;

// True when the bytes begin with the 56-byte identification text.
bool hasSc68Id(const std::uint8_t* bytes, std::size_t size);

// Reads an SC68 file whose identification text has been checked, and
// validates the disk. On failure returns null and sets `reason` to the
// failure's reason, after recording the header or validation message.
disk* readSc68(const std::uint8_t* bytes, std::size_t size, LoadReason& reason);

}  // namespace sc68
