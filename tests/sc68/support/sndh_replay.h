// One of our replays (replays/*.s: init, exit and play at +0, +4 and +8) as
// an SNDH file, for what only an SNDH file says: the replay's timer and rate
// ("TC200"), the machine it asks for ("FLAG"). A prologue gives init the D0
// the replay takes (SNDH gives it the sub-tune number).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sc68/support/sc68_file.h"

namespace sc68test {

inline std::vector<std::uint8_t> sndhReplay(const unsigned char* code, unsigned size, std::uint32_t d0,
                                            const std::string& tags)
{
    // move.l #d0, d0; bra.w the replay's init (just after).
    std::vector<std::uint8_t> body = {0x20,
                                      0x3C,
                                      std::uint8_t(d0 >> 24),
                                      std::uint8_t(d0 >> 16),
                                      std::uint8_t(d0 >> 8),
                                      std::uint8_t(d0),
                                      0x60,
                                      0x00,
                                      0x00,
                                      0x02};
    const std::uint32_t replay = std::uint32_t(body.size());
    body.insert(body.end(), code, code + size);
    return buildSndh(tags + "HDNS", body, {0, replay + 4, replay + 8});
}

}  // namespace sc68test
