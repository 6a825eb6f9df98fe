// The library for one test: its own configuration directory (SC68_HOME), an
// instance, and the tiny replays of replays/ as SC68 musics.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api68.h"
#include "core/error68.h"
#include "sc68/support/sc68_file.h"
#include "sc68/support/signal.h"
#include "sc68/support/temp_dir.h"

extern const unsigned char squareReplay[];
extern const unsigned int squareReplaySize;
extern const unsigned char runawayReplay[];
extern const unsigned int runawayReplaySize;
extern const unsigned char interruptReplay[];
extern const unsigned int interruptReplaySize;
extern const unsigned char registersReplay[];
extern const unsigned int registersReplaySize;
extern const unsigned char faultsReplay[];
extern const unsigned int faultsReplaySize;

namespace sc68test {

// square.s: a square wave of 3546895 / (4 * period) Hz on `channel`; with
// `ramp` the volume climbs by one each pass instead.
inline TestMusic squareMusic(int channel, int period, int volume, bool ramp = false)
{
    TestMusic music;
    music.code = squareReplay;
    music.codeSize = squareReplaySize;
    music.d0 = std::uint32_t(channel) | (ramp ? 4u : 0u) | std::uint32_t(volume) << 8 | std::uint32_t(period) << 16;
    return music;
}

// One of our replays as a music of the machine `hardware` ("TY") asks for,
// its init given `d0`.
inline TestMusic replayMusic(const unsigned char* code, unsigned size, std::uint32_t d0, std::uint32_t hardware)
{
    TestMusic music;
    music.code = code;
    music.codeSize = size;
    music.hardware = hardware;
    music.d0 = d0;
    return music;
}

inline TestMusic withFrames(TestMusic music, std::uint32_t frames)
{
    music.frames = frames;
    return music;
}

struct Library {
    Environment environment;
    TempDir home;
    api68_setup setup{};
    api68_t* instance = nullptr;

    explicit Library(const std::string& config = "", unsigned rate = 0)
    {
        Environment::set("SC68_HOME", home.str());
        Environment::unset("SC68_DATA");
        if (!config.empty())
            writeFile(home / "config.txt", config);
        sc68::clearErrors();
        setup.sampling_rate = rate;
        instance = api68_init(&setup);
        EXPECT_NE(instance, nullptr);
    }
    ~Library() { api68_shutdown(instance); }

    int load(const std::vector<TestMusic>& musics)
    {
        std::vector<std::uint8_t> file = buildSc68(musics);
        return api68_load_buffer(instance, file.data(), int(file.size()));
    }

    // Renders `frames` frames in one call; the status goes to `status`.
    Frames render(int frames, int* status = nullptr)
    {
        Frames out(std::size_t(2 * frames));
        int result = api68_render(instance, out.data(), frames);
        if (status)
            *status = result;
        return out;
    }

    // Starts the requested track (the call that applies the request writes
    // nothing) and renders `frames` frames.
    Frames start(int frames)
    {
        int status = 0;
        render(1, &status);
        EXPECT_EQ(status, 4);
        return render(frames);
    }

    // Every message in the error list, oldest first.
    std::vector<std::string> errors()
    {
        std::vector<std::string> messages;
        while (const char* message = api68_error(instance))
            messages.push_back(message);
        return messages;
    }

    bool hasError(const std::string& part)
    {
        for (const std::string& message : errors())
            if (message.find(part) != std::string::npos)
                return true;
        return false;
    }
};

}  // namespace sc68test
