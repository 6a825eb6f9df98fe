// Where the configuration lives: the user directory is the setup's, else
// $SC68_HOME, else (on Windows) %APPDATA%\sc68, else $HOME/.sc68; the shared
// directory is the setup's, else $SC68_DATA, else none.
#include <cstdio>
#include <cstdlib>

#include "api/instance68.h"
#include "core/host_files.h"

namespace sc68 {
namespace {

void keep(char* out, const char* path)
{
    out[0] = 0;
    if (path && *path) {
        int length = std::snprintf(out, pathLimit, "%s", path);
        if (length < 0 || std::size_t(length) >= pathLimit)
            out[0] = 0;  // too long to use: none
    }
}

const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

void findDirectories(api68_t* instance, const api68_setup* setup)
{
    if (setup && setup->user_path) {
        keep(instance->userPath, setup->user_path);
    } else if (const char* home = environment("SC68_HOME")) {
        keep(instance->userPath, home);
#ifdef _WIN32
    } else if (const char* roaming = environment("APPDATA")) {
        joinPath(instance->userPath, roaming, "sc68");  // too long: none
#endif
    } else if (const char* user = environment("HOME")) {
        joinPath(instance->userPath, user, ".sc68");  // too long: none
    } else {
        instance->userPath[0] = 0;
    }
    keep(instance->sharedPath, setup && setup->shared_path ? setup->shared_path : environment("SC68_DATA"));
}

}  // namespace sc68
