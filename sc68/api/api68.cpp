// api68_: the instance's life, loading, track requests and what tools ask.
// Rendering is in render68.cpp.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "api/instance68.h"
#include "api/track_length.h"
#include "core/alloc68.h"
#include "core/error68.h"
#include "file/file68.h"
#include "zr_version.h"

using namespace sc68;

namespace {

// Hardware values are the same in the public header and inside the library, so music_info passes a
// music's hardware to the caller without converting it.
static_assert(API68_HARDWARE_YM == hardwareAtariSt && API68_HARDWARE_STE_DMA == hardwareSteDma &&
              API68_HARDWARE_AMIGA == hardwareAmiga);
static_assert(API68_VERSION == zr::versionNumber && std::string_view(API68_VERSION_TEXT) == zr::versionText,
              "api68.h's version macros follow project(... VERSION) in the top CMakeLists.txt");

// The setup's rate is used when it is given and nonzero, clamped to the sampling_rate key's range
// (for example 4000 becomes 8000). Otherwise the configuration's rate is used; parsing already
// keeps that value in the same range. The chosen rate is never stored in config, so the file
// written back keeps its own rate.
std::uint32_t rateFor(const api68_setup* setup, const Config68& config)
{
    const ConfigKey& key = configKey("sampling_rate");
    if (!setup || !setup->sampling_rate)
        return std::uint32_t(config.samplingRate);
    return std::uint32_t(std::clamp<std::int64_t>(setup->sampling_rate, key.lowest, key.highest));
}

// A null disk means the loader failed, and -1 is returned. Otherwise the instance takes the disk
// and queues a start: force_track when it is a track of the disk, else the disk's default.
// default_music is counted from 0 and tracks from 1, hence the +1. For example, force_track 5 on a
// 3-track disk whose default_music is 1 starts track 2. Nothing plays until the next render call
// applies the request.
int attachDisk(api68_t* instance, disk* loaded)
{
    if (!loaded)
        return -1;
    instance->loaded = loaded;
    int forced = int(instance->config.forceTrack);
    instance->request = Request::start;
    instance->requestedTrack = forced >= 1 && forced <= loaded->music_count ? forced : loaded->default_music + 1;
    debugMessage(instance, "api68: disk [%s] loaded, %d track(s)", loaded->name, loaded->music_count);
    return 0;
}

// An instance holds one disk at a time: the caller must unload before loading another.
bool canLoad(api68_t* instance)
{
    if (!instance)
        return false;
    if (instance->loaded) {
        recordError("disk is already loaded");
        return false;
    }
    return true;
}

// Only a missing disk is recorded as an error; a null instance just gives false.
bool hasDisk(api68_t* instance)
{
    if (!instance)
        return false;
    if (!instance->loaded) {
        recordError("no disk loaded");
        return false;
    }
    return true;
}

// Values are bit sets, so ST with DMA is its own case. Any other combination, zero included, is
// unknown hardware.
const char* hardwareName(std::uint32_t hardware)
{
    switch (hardware) {
    case hardwareAtariSt: return "Atari ST (YM-2149)";
    case hardwareAtariSt | hardwareSteDma: return "Atari STE (YM-2149, DMA sound)";
    case hardwareSteDma: return "Atari STE (DMA sound)";
    case hardwareAmiga: return "Amiga (Paula)";
    default: return "unknown hardware";
    }
}

// Any other letter gives null, so music_info's replay_timer may be null.
const char* timerName(char timer)
{
    switch (timer) {
    case 'A': return "timer A";
    case 'B': return "timer B";
    case 'C': return "timer C";
    case 'D': return "timer D";
    case 'V': return "VBL";
    default: return nullptr;
    }
}

}  // namespace

namespace sc68 {

// Arguments go to the handler as a va_list, and it formats them. With no handler nothing is
// formatted at all.
void debugMessage(api68_t* instance, const char* format, ...)
{
    if (!instance || !instance->debugHandler)
        return;
    va_list arguments;
    va_start(arguments, format);
    instance->debugHandler(instance->debugCookie, format, arguments);
    va_end(arguments);
}

}  // namespace sc68

extern "C" {

// The instance block comes from the setup's handlers, when given, only for the scope below. A
// failure there is recorded in the process's list, because there is no instance yet to hold it.
api68_t* api68_init(api68_setup* setup)
{
    const MemoryHandlers memory{setup ? setup->alloc_handler : nullptr, setup ? setup->free_handler : nullptr};
    api68_t* instance = nullptr;
    {
        MemoryFrom from(memory);
        if (void* block = calloc68(sizeof(api68_t)))
            instance = new (block) api68_t{};
    }
    if (!instance) {
        recordError("api68_init: memory allocation");  // no instance: the process's list
        return nullptr;
    }
    // InstanceCall copies instance->memory, so the handlers must be set before it is built.
    instance->memory = memory;
    // From here on, errors and allocations of the modules called go to this instance.
    InstanceCall call(instance);
    instance->debugHandler = setup ? setup->debug_handler : nullptr;
    instance->debugCookie = setup ? setup->debug_cookie : nullptr;

    findDirectories(instance, setup);
    instance->config = defaultConfig();
    ConfigReading reading;
    const char* configPath = instance->userPath;
    // readConfig is false, with config left alone, when the directory is empty or the file cannot
    // be read. The shared directory is tried only then. If both fail, reading keeps its zero
    // defaults.
    if (!readConfig(instance->config, configPath, &reading)) {
        configPath = instance->sharedPath;
        readConfig(instance->config, configPath, &reading);
    }
    if (reading.skippedLines)
        debugMessage(instance, "api68: %u line(s) of [%s/%s] too long to read, skipped", reading.skippedLines,
                     configPath, configFileName);
    // The flag makes shutdown skip the write, which would otherwise overwrite the unread part.
    if (reading.cut) {
        // What was not read is not known: writing the file back would put
        // defaults over the values past the bound.
        instance->keepConfigFile = true;
        debugMessage(instance,
                     "api68: [%s/%s] is longer than %llu bytes: the rest is ignored, and the file is not "
                     "written back",
                     configPath, configFileName, static_cast<unsigned long long>(longestConfigFile));
    }
    instance->samplingRate = rateFor(setup, instance->config);
    // The caller learns the rate actually used, after clamping or from the configuration.
    if (setup)
        setup->sampling_rate = instance->samplingRate;
    debugMessage(instance, "api68: ready, %u Hz", instance->samplingRate);
    return instance;
}

// The handlers are copied out first, because the instance holding them is destroyed before its
// block is freed.
void api68_shutdown(api68_t* instance)
{
    if (!instance)
        return;
    const MemoryHandlers memory = instance->memory;
    {
        InstanceCall call(instance);
        // The file is written back only to a user directory, and only when the file read was not
        // cut short.
        if (instance->userPath[0] && !instance->keepConfigFile) {
            Config68 kept = instance->config;
            kept.version = libraryVersion;
            // Whole seconds played are added with integer division. For example, 441000 frames at
            // 44100 Hz add 10 seconds. The sum is capped at the key's highest value, so it stays
            // in range across runs. The check guards the division.
            if (instance->samplingRate)
                kept.totalTime = std::min<std::int64_t>(kept.totalTime + std::int64_t(instance->framesPlayed /
                                                                                      instance->samplingRate),
                                                        configKey("total_time").highest);
            // A failed write is only passed to the debug handler: shutdown has no return value.
            if (!writeConfig(kept, instance->userPath)) {
                char reason[errorMessageLimit];
                debugMessage(instance, "api68: configuration not written to [%s]: %s", instance->userPath,
                             latestError(reason) ? reason : "unknown reason");
            }
        }
        // These are released inside InstanceCall, so they go back to the instance's own handlers.
        SC68file_release(instance->loaded);
        free68(instance->passFrames);
    }
    MemoryFrom from(memory);  // the machine's own blocks go back to them too
    instance->~api68_s();
    free68(instance);
}

// Loading only queues a start request; render plays it. A size of zero or less is refused.
int api68_load_buffer(api68_t* instance, const void* buffer, int size)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!canLoad(instance))
        return -1;
    if (!buffer || size <= 0) {
        recordError("api68_load_buffer: nothing to load");
        return -1;
    }
    return attachDisk(instance, SC68file_load(buffer, std::size_t(size)));
}

int api68_load_path(api68_t* instance, const char* path)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!canLoad(instance))
        return -1;
    return attachDisk(instance, SC68file_load(path));
}

// The track is stopped first, so its exit routine runs and its faults are reported while the disk
// is still loaded. Clearing the request keeps a pending start from being applied later.
int api68_unload(api68_t* instance)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!hasDisk(instance))
        return -1;
    stopPlaying(instance);
    SC68file_release(instance->loaded);
    instance->loaded = nullptr;
    instance->request = Request::none;
    instance->requestedTrack = 0;
    debugMessage(instance, "api68: disk released");
    return 0;
}

// Track -1 asks for the track: the pending start's track, else the one playing (0 when none).
// Track 0 means the disk's default: with default_music 1, track 0 becomes 2. The change takes
// effect at the next render call.
int api68_play(api68_t* instance, int track)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!hasDisk(instance))
        return -1;
    if (track == -1)
        return instance->request == Request::start ? instance->requestedTrack : instance->track;
    int tracks = instance->loaded->music_count;
    if (track == 0)
        track = instance->loaded->default_music + 1;
    if (track < 1 || track > tracks) {
        recordError("track [%d] out of range [%d]", track, tracks);
        return -1;
    }
    instance->request = Request::start;
    instance->requestedTrack = track;
    return 0;
}

// Always track 1, whatever was playing.
int api68_rewind(api68_t* instance)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!hasDisk(instance))
        return -1;
    instance->request = Request::start;
    instance->requestedTrack = 1;
    return 0;
}

// The next render call stops the track and returns API68_CHANGE | API68_STOPPED.
int api68_request_stop(api68_t* instance)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    if (!hasDisk(instance))
        return -1;
    instance->request = Request::stop;
    return 0;
}

// Each call takes one message into errorText, which stays valid until the next call on this
// instance; null when none is left. Without an instance, the process's list is read, where
// api68_init's failure goes, into a per-thread buffer.
const char* api68_error(api68_t* instance)
{
    if (instance)
        return instance->errors.take(instance->errorText) ? instance->errorText : nullptr;
    static thread_local char detached[errorMessageLimit];
    return processErrors().take(detached) ? detached : nullptr;
}

// A missing instance or disk gives -1 and records no error.
int api68_tracks(api68_t* instance) { return instance && instance->loaded ? instance->loaded->music_count : -1; }

// No error is recorded here, so -1 leaves the error list as it was. Track 0 means the pending
// start's track, else the one playing, else the disk's default.
int api68_music_info(api68_t* instance, api68_music_info_t* info, int track)
{
    if (!instance || !instance->loaded || !info)
        return -1;
    const disk& loaded = *instance->loaded;
    if (track == 0) {
        track = instance->request == Request::start ? instance->requestedTrack : instance->track;
        if (track == 0)
            track = loaded.default_music + 1;
    }
    if (track < 1 || track > loaded.music_count)
        return -1;
    const music& chosen = loaded.musics[track - 1];
    info->track = track;
    info->tracks = loaded.music_count;
    info->disk_name = loaded.name;
    info->title = chosen.name;
    info->author = chosen.author;
    info->composer = chosen.composer;
    info->hardware = chosen.hardware;
    info->frequency = chosen.frequency;
    info->default_track = loaded.default_music + 1;
    info->year = chosen.year;
    info->ripper = chosen.ripper;
    info->converter = chosen.converter;
    info->flags = chosen.flags;
    info->hardware_name = hardwareName(chosen.hardware);
    info->replay_timer = timerName(chosen.timer);
    info->replay = chosen.replay;
    info->d0 = chosen.d0;
    info->load_address = chosen.load_address;
    info->data_size = chosen.data_size;
    info->start_ms = chosen.start_ms;
    // Only these three board choices have a machine value. Any other choice, DMA sound alone for
    // example, reports 0.
    const BoardChoice board = instance->machine.boardChoice(chosen);
    switch (board.hardware) {
    case hardwareAmiga: info->machine = API68_MACHINE_AMIGA; break;
    case hardwareAtariSt: info->machine = API68_MACHINE_ST; break;
    case hardwareAtariSt | hardwareSteDma: info->machine = API68_MACHINE_STE; break;
    default: info->machine = 0; break;
    }
    info->machine_reason = board.reason;
    const TrackLength length = trackLength(instance->config, chosen);
    // Pass counts above UINT32_MAX are saturated to fit the field.
    info->frames = unsigned(std::min<std::uint64_t>(length.passes, UINT32_MAX));
    info->time_ms = unsigned(length.milliseconds);
    info->length_frames = framesAt(length, chosen, instance->samplingRate);
    info->length_known = length.known;
    info->endless = chosen.endless;
    return 0;
}

unsigned int api68_sampling_rate(api68_t* instance) { return instance ? instance->samplingRate : 0; }

int api68_set_register_log(api68_t* instance, api68_register_log_t handler, void* cookie)
{
    if (!instance)
        return -1;
    // The C handler type is the machine's own, so it is stored without a wrapper.
    static_assert(std::is_same_v<api68_register_log_t, sc68::Machine68::RegisterLog>);
    InstanceCall call(instance);
    instance->machine.setRegisterLog(handler, cookie);
    return 0;
}

// Only automatic, ST and STE can be chosen here. A forced model applies from the next track
// started, not to the one playing.
int api68_set_machine(api68_t* instance, int machine)
{
    if (!instance)
        return -1;
    InstanceCall call(instance);
    switch (machine) {
    case API68_MACHINE_AUTO: instance->machine.forceModel(std::nullopt); break;
    case API68_MACHINE_ST: instance->machine.forceModel(AtariModel::st); break;
    case API68_MACHINE_STE: instance->machine.forceModel(AtariModel::ste); break;
    default: recordError("api68_set_machine: no machine [%d]", machine); return -1;
    }
    debugMessage(instance, "api68: machine [%d] from the next track on", machine);
    return 0;
}

int api68_version(void) { return zr::versionNumber; }

const char* api68_version_text(void) { return zr::versionText; }

}  // extern "C"
