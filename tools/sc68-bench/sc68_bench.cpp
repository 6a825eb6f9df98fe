// sc68-bench [--ste] [-s SECONDS] [--write FILE.sc68]
//
// Renders SECONDS (60) of a busy replay through api68_ and prints how much
// faster than real time it went (the best of five runs): in blocks of 11025
// frames, and one frame a call as the music player asks. The last line is
// the block figure:
//   rendered S s of audio in T s: R x realtime
// The replay is a four-channel Paula one (busy_replay.s: a new note on most
// channels every six passes, volume slides and vibrato every pass), or with
// --ste an Atari STE one (ste_replay.s: DMA sound streamed at 50066 Hz in
// stereo, chained from the frame-end interrupt, and the YM-2149's three
// channels busy beside it).
// --write saves the replay as an SC68 file (for sc68render).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api68.h"
#include "command_line.h"
#include "printable_text.h"

extern const unsigned char busyReplay[];
extern const unsigned int busyReplaySize;
extern const unsigned char steReplay[];
extern const unsigned int steReplaySize;

namespace {

constexpr std::uint32_t loadAddress = 0x10000;
constexpr int runs = 5;

struct Replay {
    const unsigned char* code;
    unsigned int size;
    std::uint32_t hardware;  // SC68 "TY"
};
const Replay amigaReplay = {busyReplay, busyReplaySize, 4};   // Paula
const Replay atariSteReplay = {steReplay, steReplaySize, 3};  // YM-2149 and DMA sound

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

void putChunk(std::vector<std::uint8_t>& out, const char* code, const void* payload, std::uint32_t size)
{
    out.insert(out.end(), {'S', 'C', std::uint8_t(code[0]), std::uint8_t(code[1])});
    putLe32(out, size);
    auto* bytes = static_cast<const std::uint8_t*>(payload);
    out.insert(out.end(), bytes, bytes + size);
}

// The replay as an SC68 file: one music without a length of its own.
std::vector<std::uint8_t> busyDisk(const Replay& replay)
{
    static const char id[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
    std::vector<std::uint8_t> body;
    putChunk(body, "FN", "busy\0", 5);
    putChunk(body, "MU", nullptr, 0);
    putChunk(body, "AN", "sc68-bench\0", 11);
    std::uint8_t number[4];
    for (auto [code, value] : {std::pair{"TY", replay.hardware}, std::pair{"AT", loadAddress}}) {
        for (int i = 0; i < 4; ++i)
            number[i] = std::uint8_t(value >> (8 * i));
        putChunk(body, code, number, 4);
    }
    putChunk(body, "DA", replay.code, replay.size);
    putChunk(body, "EF", nullptr, 0);
    std::vector<std::uint8_t> file(id, id + 56);
    file.insert(file.end(), {'S', 'C', '6', '8'});
    putLe32(file, std::uint32_t(body.size() + 8));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Seconds of wall time to render `frames` frames `perCall` at a time.
double timeRendering(const std::vector<std::uint8_t>& disk, int frames, int perCall, unsigned& rate)
{
    api68_setup setup{};
    setup.user_path = "";  // no configuration file: the defaults, every run
    api68_t* instance = api68_init(&setup);
    if (!instance || api68_load_buffer(instance, disk.data(), int(disk.size())) != 0) {
        std::fprintf(stderr, "sc68-bench: the library does not start the replay\n");
        std::exit(1);
    }
    rate = setup.sampling_rate;
    std::vector<std::int16_t> buffer(2 * std::size_t(perCall));
    api68_render(instance, buffer.data(), 1);  // starts the track
    auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames; done += perCall)
        if (api68_render(instance, buffer.data(), std::min(perCall, frames - done)) != 0) {
            std::fprintf(stderr, "sc68-bench: render failed\n");
            std::exit(1);
        }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    api68_shutdown(instance);
    return seconds;
}

enum OptionId { steOption, secondsOption, writeOption };

constexpr tool::Option options[] = {
    {steOption, 0, "ste", nullptr, "the Atari STE replay (DMA sound at 50066 Hz in stereo, and the YM-2149)"},
    {secondsOption, 's', "seconds", "SECONDS", "render this long, at most 170 (default 60)"},
    {writeOption, 'w', "write", "FILE.sc68", "also save the replay as an SC68 file (for sc68render)"},
};

constexpr tool::Tool description = {
    "sc68-bench",
    "[OPTIONS]",
    "Renders a busy replay through api68_ (a four-channel Amiga one, or with --ste\n"
    "an Atari STE one) and prints how much faster than real time it went (the best\n"
    "of five runs).",
    options,
    "The last line is the figure in blocks of 11025 frames:\n"
    "  rendered S s of audio in T s: R x realtime\n",
};

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 60;
    const char* writeTo = nullptr;
    const Replay* replay = &amigaReplay;
    tool::CommandLine line;
    if (int status = tool::readCommandLine(description, argc, argv, line); status != tool::keepGoing)
        return status;
    for (const tool::GivenOption& given : line.options) {
        if (given.option->id == steOption)
            replay = &atariSteReplay;
        if (given.option->id == secondsOption && !tool::readSeconds(given.value, 170, seconds))
            return tool::badValue(description, given, "a length in seconds (above 0, at most 170)");
        if (given.option->id == writeOption)
            writeTo = given.value;
    }
    if (!line.operands.empty())
        return tool::usageError(description, "unexpected argument '%s'", tool::printable(line.operands[0]).c_str());
    std::vector<std::uint8_t> disk = busyDisk(*replay);
    if (writeTo) {
        std::FILE* file = std::fopen(writeTo, "wb");
        bool written = file && std::fwrite(disk.data(), 1, disk.size(), file) == disk.size();
        written = file && std::fclose(file) == 0 && written;
        if (!written)
            return tool::failure(description, "%s: cannot write: %s", tool::printable(writeTo).c_str(),
                                 std::strerror(errno));
    }

    // The best of a few runs: the machine is shared, the quickest run is the
    // one least disturbed.
    unsigned rate = 0;
    timeRendering(disk, 44100, 11025, rate);  // warm up
    const int frames = int(seconds * rate);
    double single = 1e9, blocks = 1e9;
    for (int run = 0; run < runs; ++run) {
        single = std::min(single, timeRendering(disk, frames, 1, rate));
        blocks = std::min(blocks, timeRendering(disk, frames, 11025, rate));
    }
    std::printf("one frame a call: rendered %.0f s of audio in %.3f s: %.0f x realtime\n", seconds, single,
                seconds / single);
    std::printf("rendered %.0f s of audio in %.3f s: %.0f x realtime\n", seconds, blocks, seconds / blocks);
    return 0;
}
