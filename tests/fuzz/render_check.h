// What the playing fuzz targets check of every render call: its status is -1
// or a set of the flags api68.h names, nothing else.
#pragma once
#include "api68.h"

inline void checkStatus(int status)
{
    constexpr int knownFlags = API68_IDLE | API68_CHANGE | API68_END | API68_STOPPED;
    if (status != API68_ERROR && (status & ~knownFlags))
        __builtin_trap();
}
