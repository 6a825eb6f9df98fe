// Music files for the tools' tests, written into a scratch directory: SC68
// files of the square replay (tests/sc68/replays/square.s) and small SNDH
// files whose code only returns.
#pragma once
#include <string>
#include <vector>

#include "sc68/support/library_fixture.h"

namespace tooltest {

using sc68test::TestMusic;

// A track of the square replay that lasts `passes` replay passes (50 a
// second); 0: no length of its own.
inline TestMusic squareTrack(int channel, int period, std::uint32_t passes = 0)
{
    return sc68test::withFrames(sc68test::squareMusic(channel, period, 48), passes);
}

inline std::string writeSc68(const std::string& path, const std::vector<TestMusic>& tracks,
                             const std::string& name = "test disk", int defaultMusic = -1)
{
    std::vector<std::uint8_t> bytes = sc68test::buildSc68(tracks, name, defaultMusic);
    sc68test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// An SNDH file with these tags ("TITL..." up to "HDNS"): three branches to a
// lone RTS, "SNDH", the tags.
inline std::string writeSndh(const std::string& path, const std::string& tags)
{
    const std::vector<std::uint8_t> rts = {0x4E, 0x75};
    std::vector<std::uint8_t> bytes = sc68test::buildSndh(tags, rts);
    sc68test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// The 16-bit stereo frames of a WAV file's data, as raw bytes.
inline std::string wavData(const std::string& wav) { return wav.size() >= 44 ? wav.substr(44) : std::string(); }

}  // namespace tooltest
