// libFuzzer target: the configuration file's text. Whatever it holds, every
// key ends inside its documented range (its default when it cannot be read).
#include <cstddef>
#include <cstdint>

#include "api/config68.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sc68::Config68 config = sc68::defaultConfig();
    sc68::parseConfig(config, reinterpret_cast<const char*>(data), size);
    for (const sc68::ConfigKey& key : sc68::configKeys)
        if (config.*key.field < key.lowest || config.*key.field > key.highest)
            __builtin_trap();
    return 0;
}
