// What the systems' files of host_files.h (host_files_posix.cpp,
// host_files_windows.cpp) share: the names of a replacement's temporary
// files, made and recognised alike on every system, and where a path's
// directory part ends, by the system's own separators.
#pragma once
#include <cstddef>

#include "core/host_files.h"

namespace sc68 {

// Writes the template of a temporary name for `target` with `mark` (six
// letters X the system then replaces) into replacement.temporary. False,
// with errno ENAMETOOLONG, when it is too long.
bool temporaryName(Replacement& replacement, const char* target, const char* mark);

// A name beginReplacement could have made for the file `name` (its first
// `nameLength` bytes) with `mark`.
bool isTemporaryOf(const char* entry, const char* name, std::size_t nameLength, const char* mark);

// Where the directory part of `path` ends (0: `path` has none).
std::size_t directoryLength(const char* path);

}  // namespace sc68
