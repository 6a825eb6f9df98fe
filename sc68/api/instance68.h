// A library instance behind api68_t: configuration, the loaded disk, the
// track requests, the machine, the frames of the latest replay pass, and its
// own error list and memory handlers. Instances share nothing that changes:
// any number may live, each used from its own thread.
#pragma once
#include <cstdint>

#include "api/config68.h"
#include "machine/machine68.h"
#include "api68.h"
#include "core/alloc68.h"
#include "core/error68.h"
#include "core/host_files.h"

namespace sc68 {
struct disk;

// What the next render call does before it writes frames.
enum class Request : std::uint8_t { none, start, stop };

}  // namespace sc68

struct api68_s {
    sc68::Config68 config;
    char userPath[sc68::pathLimit];    // empty: none
    char sharedPath[sc68::pathLimit];  // empty: none
    bool keepConfigFile;               // the file read was cut at its bound: shutdown does not write it
    api68_debug_t debugHandler;
    void* debugCookie;
    std::uint32_t samplingRate;

    sc68::disk* loaded;  // the disk, or none
    sc68::Request request;
    int requestedTrack;         // 1 .. tracks, with Request::start
    int track;                  // the track playing, 1 .. tracks; 0 when none
    std::uint64_t trackPasses;  // passes before the track playing ends
    std::uint64_t trackFrames;  // output frames it lasts: trackPasses / frequency seconds, to the nearest frame
    std::uint64_t trackHanded;  // of these, frames handed out so far

    sc68::Machine68 machine;
    std::int16_t* passFrames;    // frames of the latest pass (left, right)
    std::uint32_t passCapacity;  // frames passFrames holds
    std::uint32_t passCount;     // frames the latest pass made
    std::uint32_t passHanded;    // of these, frames already handed out
    std::uint64_t framesPlayed;  // for "total_time"

    sc68::MemoryHandlers memory;              // the setup's handlers
    sc68::ErrorList errors;                   // what went wrong in its calls
    char errorText[sc68::errorMessageLimit];  // the message api68_error handed out last
};

namespace sc68 {

// For the length of an api68_ call on an instance: what the modules below
// record goes to its error list, what they allocate comes from its handlers.
struct InstanceCall {
    explicit InstanceCall(api68_t* instance) : errors(instance->errors), memory(instance->memory) {}
    ErrorsGoTo errors;
    MemoryFrom memory;
};

// Debug messages to the setup's handler, if any.
void debugMessage(api68_t* instance, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Directories from the setup and the environment.
void findDirectories(api68_t* instance, const api68_setup* setup);

// Ends the track playing, if any: its exit routine runs and what it ran into
// is reported; no frames are left to hand out.
void stopPlaying(api68_t* instance);

}  // namespace sc68
