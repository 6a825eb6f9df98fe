// libFuzzer target: the input is an Atari replay's 68000 code, played on the
// ST and on the STE with the routine limits every music meets (nothing cut
// shorter than in a real render). The first byte chooses how it comes: as
// an SNDH file whose init, exit and play entries branch into the code (its
// replay timer, its entries and its machine from the next bytes, by its
// tags), or as an SC68 music of each machine in turn (D0 from the next
// bytes). Then a few passes are rendered and a stop: nothing may crash, hang
// or write outside its buffers, and every status is -1 or a set of the known
// flags. An init routine that loops runs its whole limit, so this target
// runs some inputs a second, not hundreds: its minute goes to depth.
//
// One instance plays every input: each track's start resets its machine.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "api/instance68.h"
#include "api68.h"
#include "render_check.h"
#include "sc68/support/sc68_file.h"

namespace {

constexpr unsigned samplingRate = 8000;  // the lowest the library takes
constexpr int blockFrames = 80;          // a pass at 100 Hz
constexpr int blocks = 3;                // the start, then two passes' worth

// The machines of ST and STE music, by the hardware flags of an SC68 "TY".
constexpr std::uint32_t machines[] = {API68_HARDWARE_YM, API68_HARDWARE_YM | API68_HARDWARE_STE_DMA};

// SNDH replay timers and rates (the "TC", "TA" ... tags); "" for the
// default (the VBL at 50 Hz).
const char* const sndhTimers[] = {"", "TC50", "TC200", "TA100", "TB60", "TD75", "!V50"};

// Input bytes: form and machine (1), D0 or timer (4), then the code.
constexpr std::size_t headerSize = 5;

std::vector<std::uint8_t> sc68File(const std::uint8_t* data, std::size_t size, std::uint32_t machine)
{
    sc68test::TestMusic music;
    music.code = data + headerSize;
    music.codeSize = unsigned(size - headerSize);
    music.hardware = machine;
    music.d0 = std::uint32_t(data[1]) << 24 | std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 8 | data[4];
    music.frames = 4;
    return sc68test::buildSc68({music});
}

std::vector<std::uint8_t> sndhFile(const std::uint8_t* data, std::size_t size)
{
    std::string tags = "TITLfuzz";
    tags += '\0';
    tags += sndhTimers[data[1] % std::size(sndhTimers)];
    if (tags.back() != '\0')
        tags += '\0';
    if (data[4] & 1)
        tags += std::string("FLAGye", 6) + '\0';  // the STE's DMA sound besides the YM-2149
    tags += "TIME";
    tags += std::string("\0\1", 2);  // a second
    tags += "HDNS";
    const std::vector<std::uint8_t> code(data + headerSize, data + size);
    sc68test::SndhEntries entries;
    entries.exit = data[2] % 16 * 2;  // within the code's first bytes, even
    entries.play = data[3] % 16 * 2;
    return sc68test::buildSndh(tags, code, entries);
}

api68_t* keptInstance()
{
    static api68_t* instance = [] {
        api68_setup setup{};
        setup.sampling_rate = samplingRate;
        setup.user_path = "";  // no configuration file
        setup.shared_path = "";
        api68_t* made = api68_init(&setup);
        if (!made)
            __builtin_trap();
        return made;
    }();
    return instance;
}

void play(api68_t* instance, const std::vector<std::uint8_t>& file)
{
    if (api68_load_buffer(instance, file.data(), int(file.size())) != 0)
        return;
    std::int16_t frames[2 * blockFrames];
    for (int i = 0; i < blocks; ++i)
        checkStatus(api68_render(instance, frames, blockFrames));
    api68_request_stop(instance);
    checkStatus(api68_render(instance, frames, blockFrames));
    if (api68_unload(instance) != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < headerSize + 2)
        return 0;
    api68_t* instance = keptInstance();
    if (data[0] & 1) {
        play(instance, sndhFile(data, size));  // SNDH music is the ST's or the STE's as its code says
    } else {
        for (std::uint32_t machine : machines)
            play(instance, sc68File(data, size, machine));
    }
    instance->errors.clear();
    return 0;
}
