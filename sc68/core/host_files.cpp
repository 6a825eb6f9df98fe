// The parts of host_files.h alike on every system.
#include "core/host_files_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sc68 {
namespace {

constexpr char temporaryLetters[] = "XXXXXX";
constexpr std::size_t letterCount = sizeof temporaryLetters - 1;

}  // namespace

bool joinPath(char* out, const char* directory, const char* name)
{
    int length = std::snprintf(out, pathLimit, "%s%c%s", directory, pathSeparator, name);
    if (length < 0 || std::size_t(length) >= pathLimit) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool isTemporaryOf(const char* entry, const char* name, std::size_t nameLength, const char* mark)
{
    const std::size_t markLength = std::strlen(mark);
    if (std::strncmp(entry, name, nameLength) != 0 || std::strncmp(entry + nameLength, mark, markLength) != 0)
        return false;
    const char* letters = entry + nameLength + markLength;
    for (std::size_t i = 0; i < letterCount; ++i) {
        char c = letters[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return letters[letterCount] == 0;
}

bool temporaryName(Replacement& replacement, const char* target, const char* mark)
{
    int length = std::snprintf(replacement.temporary, sizeof replacement.temporary, "%s%s%s", target, mark,
                               temporaryLetters);
    if (length < 0 || std::size_t(length) >= sizeof replacement.temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

}  // namespace sc68
