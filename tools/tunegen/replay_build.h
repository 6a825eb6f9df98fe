// Assembles and links the replay (replay.s, replay.ld) with the song block
// behind its code, using the m68k binutils.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tunegen {

struct ReplayImage {
    std::vector<std::uint8_t> bytes;  // code and song, from the load address
    std::uint32_t start = 0;          // symbol addresses from the linked replay
    std::uint32_t song = 0;
    std::uint32_t songEnd = 0;
    std::uint32_t noise = 0;
    std::uint32_t workEnd = 0;
};

// `toolPrefix` is put before "as", "ld", "objcopy" and "nm", for example
// "/usr/bin/m68k-linux-gnu-". Intermediate files go to `workDir`.
// Throws std::runtime_error when a tool fails.
ReplayImage buildReplay(const std::string& toolPrefix, const std::filesystem::path& sourceDir,
                        const std::filesystem::path& workDir, const std::vector<std::uint8_t>& song);

}  // namespace tunegen
