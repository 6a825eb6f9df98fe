// libFuzzer target: api68_ playing arbitrary 68000 code on the Amiga machine.
// The input's first 12 bytes choose the music's load address, replay
// frequency, length and D0; the rest is its code and data. The music is
// started and a few passes rendered, one frame a call for part of them, with
// a rewind and a stop request in between: nothing may crash, hang or write
// outside its buffers, and every status is -1 or a set of the known flags.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api68.h"
#include "core/error68.h"

namespace {

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

void putChunk(std::vector<std::uint8_t>& out, const char* code, const std::uint8_t* payload, std::uint32_t size)
{
    out.insert(out.end(), {'S', 'C', std::uint8_t(code[0]), std::uint8_t(code[1])});
    putLe32(out, size);
    out.insert(out.end(), payload, payload + size);
}

void putNumber(std::vector<std::uint8_t>& out, const char* code, std::uint32_t value)
{
    std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                             std::uint8_t(value >> 24)};
    putChunk(out, code, bytes, 4);
}

std::uint32_t read16(const std::uint8_t* at) { return std::uint32_t(at[0] << 8 | at[1]); }

void checkStatus(int status)
{
    if (status != -1 && (status & ~0x35))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 14)
        return 0;
    std::vector<std::uint8_t> body;
    putChunk(body, "MU", nullptr, 0);
    putNumber(body, "TY", 4);
    putNumber(body, "AT", read16(data) << 4);          // 0 .. 0xFFFF0 (0: the default)
    putNumber(body, "FQ", read16(data + 2) % 1200);    // 0 (the default) .. 1199, some refused
    putNumber(body, "FR", 1 + data[4] % 8);            // passes
    putNumber(body, "D0", std::uint32_t(data[5]) << 24 | std::uint32_t(data[6]) << 16 | read16(data + 7));
    putChunk(body, "DA", data + 12, std::uint32_t(size - 12));
    putChunk(body, "EF", nullptr, 0);
    static const char id[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
    std::vector<std::uint8_t> file(id, id + 56);
    file.insert(file.end(), {'S', 'C', '6', '8'});
    putLe32(file, std::uint32_t(body.size() + 8));
    file.insert(file.end(), body.begin(), body.end());

    api68_setup setup{};
    setup.user_path = "";  // no configuration file
    api68_t* instance = api68_init(&setup);
    if (!instance)
        __builtin_trap();
    if (api68_load_buffer(instance, file.data(), int(file.size())) == 0) {
        std::vector<std::int16_t> frames(2 * 4000);
        checkStatus(api68_render(instance, frames.data(), 4000));
        checkStatus(api68_render(instance, frames.data(), 4000));
        for (int i = 0; i < 500; ++i)
            checkStatus(api68_render(instance, frames.data() + 2 * i, 1));
        api68_rewind(instance);
        checkStatus(api68_render(instance, frames.data(), 4000));
        checkStatus(api68_render(instance, frames.data(), 4000));
        api68_request_stop(instance);
        checkStatus(api68_render(instance, frames.data(), 4000));
    }
    api68_shutdown(instance);
    sc68::clearErrors();
    return 0;
}
