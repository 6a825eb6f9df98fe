#include "info_formats.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "atari_text.h"
#include "play_time.h"
#include "printable_text.h"

namespace {

using tool::fileJson;
using tool::fileText;
using tool::jsonString;
using tool::printable;

bool given(const char* text) { return text && *text; }

// A text of the file (Atari ST characters).
void printField(std::FILE* out, const char* label, const char* value)
{
    if (given(value))
        std::fprintf(out, "%-11s%s\n", label, fileText(value).c_str());
}

// "50 Hz, timer C".
std::string replayRate(const api68_music_info_t& track)
{
    std::string rate = std::to_string(track.frequency) + " Hz";
    if (track.replay_timer)
        rate += std::string(", ") + track.replay_timer;
    return rate;
}

const char* machineName(unsigned machine)
{
    switch (machine) {
    case API68_MACHINE_ST: return "Atari ST";
    case API68_MACHINE_STE: return "Atari STE";
    case API68_MACHINE_AMIGA: return "Amiga";
    default: return "none";
    }
}

const char* machineKey(unsigned machine)
{
    switch (machine) {
    case API68_MACHINE_ST: return "st";
    case API68_MACHINE_STE: return "ste";
    case API68_MACHINE_AMIGA: return "amiga";
    default: return nullptr;
    }
}

// "Atari STE (SNDH without FLAG tag: the STE)".
std::string machineText(const api68_music_info_t& track)
{
    std::string text = machineName(track.machine);
    if (given(track.machine_reason))
        text += std::string(" (") + track.machine_reason + ")";
    return text;
}

}  // namespace

void printText(const FileInfo& file, std::FILE* out)
{
    // The disk's own texts are those of its default track.
    const api68_music_info_t& main = file.tracks[std::size_t(file.tracks[0].default_track - 1)];
    tool::LengthSum total;
    for (const api68_music_info_t& track : file.tracks)
        total.add(track);

    std::fprintf(out, "%-11s%s\n", "File:", printable(file.path).c_str());
    printField(out, "Title:", main.disk_name);
    printField(out, "Composer:", main.composer);
    if (given(main.author) && (!main.composer || std::strcmp(main.author, main.composer) != 0))
        printField(out, "Author:", main.author);
    printField(out, "Year:", main.year);
    printField(out, "Ripper:", main.ripper);
    printField(out, "Converter:", main.converter);
    printField(out, "Flags:", main.flags);
    printField(out, "Replay:", main.replay);
    // The machine each track plays on, and why: once when all agree.
    bool oneMachine = true;
    for (const api68_music_info_t& track : file.tracks)
        oneMachine = oneMachine && machineText(track) == machineText(main);
    if (oneMachine)
        printField(out, "Machine:", machineText(main).c_str());
    std::fprintf(out, "%-11s%d (default %d), %s in all\n", "Tracks:", main.tracks, main.default_track,
                 total.text(file.rate).c_str());

    std::size_t lengthWidth = 0, hardwareWidth = 0, rateWidth = 0;
    for (const api68_music_info_t& track : file.tracks) {
        lengthWidth = std::max(lengthWidth, tool::trackLength(track, file.rate).size());
        hardwareWidth = std::max(hardwareWidth, std::strlen(track.hardware_name));
        rateWidth = std::max(rateWidth, replayRate(track).size());
    }
    for (const api68_music_info_t& track : file.tracks) {
        std::fprintf(out, "%4d  %*s  %-*s  %-*s  %s%s%s\n", track.track, int(lengthWidth),
                     tool::trackLength(track, file.rate).c_str(), int(hardwareWidth), track.hardware_name,
                     int(rateWidth), replayRate(track).c_str(), fileText(track.title).c_str(),
                     oneMachine ? "" : "  -- on the ", oneMachine ? "" : machineText(track).c_str());
    }
}

void printJson(const FileInfo& file, std::FILE* out)
{
    const api68_music_info_t& first = file.tracks[0];
    std::fprintf(out,
                 "{\"file\":%s,\"name\":%s,\"track_count\":%d,\"default_track\":%d,\"sampling_rate\":%u,"
                 "\"tracks\":[",
                 jsonString(file.path).c_str(), fileJson(first.disk_name).c_str(), first.tracks, first.default_track,
                 file.rate);
    const char* separator = "";
    for (const api68_music_info_t& track : file.tracks) {
        std::fprintf(out,
                     "%s{\"track\":%d,\"title\":%s,\"author\":%s,\"composer\":%s,\"year\":%s,\"ripper\":%s,"
                     "\"converter\":%s,\"flags\":%s,\"hardware\":%u,\"hardware_name\":%s,\"frequency\":%u,"
                     "\"replay_timer\":%s,\"replay\":%s,\"frames\":%u,\"time_ms\":%u,\"start_ms\":%u,\"d0\":%u,"
                     "\"load_address\":%u,\"data_size\":%u,\"machine\":%s,\"machine_reason\":%s,"
                     "\"length_frames\":%llu,\"length_known\":%s,\"endless\":%s}",
                     separator, track.track, fileJson(track.title).c_str(), fileJson(track.author).c_str(),
                     fileJson(track.composer).c_str(), fileJson(track.year).c_str(), fileJson(track.ripper).c_str(),
                     fileJson(track.converter).c_str(), fileJson(track.flags).c_str(), track.hardware,
                     jsonString(track.hardware_name).c_str(), track.frequency, jsonString(track.replay_timer).c_str(),
                     fileJson(track.replay).c_str(), track.frames, track.time_ms, track.start_ms, track.d0,
                     track.load_address, track.data_size, jsonString(machineKey(track.machine)).c_str(),
                     jsonString(track.machine_reason).c_str(), static_cast<unsigned long long>(track.length_frames),
                     track.length_known ? "true" : "false", track.endless ? "true" : "false");
        separator = ",";
    }
    std::fprintf(out, "]}\n");
}

void printKeys(const FileInfo& file, std::FILE* out)
{
    const api68_music_info_t& first = file.tracks[0];
    std::uint32_t length = 0;  // 32 bits, as the records keep it
    unsigned hardware = 0;
    for (const api68_music_info_t& track : file.tracks) {
        length += track.time_ms;
        hardware |= track.hardware;
    }
    std::fprintf(out, "disk.name: %s\n", fileText(first.disk_name).c_str());
    std::fprintf(out, "disk.default_music: %d\n", first.default_track - 1);
    std::fprintf(out, "disk.music_count: %d\n", first.tracks);
    std::fprintf(out, "disk.length_ms: %u\n", length);
    std::fprintf(out, "disk.hardware: %u\n", hardware);
    for (const api68_music_info_t& track : file.tracks) {
        const int i = track.track - 1;
        std::fprintf(out, "music[%d].name: %s\n", i, fileText(track.title).c_str());
        std::fprintf(out, "music[%d].author: %s\n", i, fileText(track.author).c_str());
        std::fprintf(out, "music[%d].composer: %s\n", i, fileText(track.composer).c_str());
        std::fprintf(out, "music[%d].replay: %s\n", i, fileText(track.replay).c_str());
        std::fprintf(out, "music[%d].d0: %u\n", i, track.d0);
        std::fprintf(out, "music[%d].load_address: %u\n", i, track.load_address);
        std::fprintf(out, "music[%d].frequency: %u\n", i, track.frequency);
        std::fprintf(out, "music[%d].start_ms: %u\n", i, track.start_ms);
        std::fprintf(out, "music[%d].length_ms: %u\n", i, track.time_ms);
        std::fprintf(out, "music[%d].frames: %u\n", i, track.frames);
        std::fprintf(out, "music[%d].hardware: %u\n", i, track.hardware);
        std::fprintf(out, "music[%d].data_size: %u\n", i, track.data_size);
    }
}
