// SDL's disk driver standing in for the sound card, and the library's
// configuration in a scratch directory, for a test's length.
#pragma once
#include "sc68/support/temp_dir.h"

#include <cstdlib>
#include <string>

struct DiskAudio {
    sc68test::Environment environment;
    sc68test::TempDir home;

    // SDL writes what the device plays to `file`, pausing `delay` ms between
    // blocks (by default it keeps the real-time pace).
    explicit DiskAudio(const std::string& file, const char* delay = nullptr)
    {
        sc68test::Environment::set("SC68_HOME", home.str());
        sc68test::Environment::unset("SC68_DATA");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        delay ? ::setenv("SDL_DISKAUDIODELAY", delay, 1) : ::unsetenv("SDL_DISKAUDIODELAY");
    }
};
