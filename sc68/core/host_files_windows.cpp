// host_files.h on Windows.
#include "core/host_files_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace sc68 {
namespace {

constexpr std::size_t readBlock = 4096;  // bytes read from a file at a time

}  // namespace

std::size_t directoryLength(const char* path)
{
    const char* last = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (!last || (backslash && backslash > last))
        last = backslash;
    return last ? std::size_t(last - path) + 1 : 0;
}

bool makeDirectory(const char* path) { return _mkdir(path) == 0 || errno == EEXIST; }

FileRead readRegularFile(const char* path, std::size_t limit, ConsumeBlock consume, void* context)
{
    int file = _open(path, _O_RDONLY | _O_BINARY);
    if (file < 0)
        return FileRead::failed;
    struct _stat64 info;
    LimitedRead reading{limit, consume, context};
    if (_fstat64(file, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        reading.outcome = FileRead::failed;
    char block[readBlock];
    while (reading.outcome == FileRead::whole) {
        int size = _read(file, block, unsigned(reading.nextSize(sizeof block)));
        if (size <= 0) {
            reading.outcome = size == 0 ? FileRead::whole : FileRead::failed;
            break;
        }
        if (!reading.take(block, std::size_t(size)))
            break;
    }
    _close(file);
    return reading.outcome;
}

bool followLinks(const char* path, char* target, std::size_t capacity)
{
    return std::snprintf(target, capacity, "%s", path) < int(capacity);
}

bool isRegularOrAbsent(const char* path)
{
    struct _stat64 info;
    if (_stat64(path, &info) != 0)
        return errno == ENOENT;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}

bool beginReplacement(Replacement& replacement, const char* target, const char* mark)
{
    // _mktemp_s makes a name that is free now; _O_EXCL makes sure it is still
    // free when the file is made, else another name is tried.
    constexpr int attempts = 26;  // names _mktemp_s has for one template
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!temporaryName(replacement, target, mark) ||
            _mktemp_s(replacement.temporary, std::strlen(replacement.temporary) + 1) != 0)
            return false;
        replacement.descriptor = _open(replacement.temporary, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                                       _S_IREAD | _S_IWRITE);
        if (replacement.descriptor >= 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool writeReplacement(Replacement& replacement, const char* text, std::size_t size)
{
    while (size > 0) {
        int written = _write(replacement.descriptor, text, unsigned(size));
        if (written <= 0)
            return false;
        text += written;
        size -= std::size_t(written);
    }
    return true;
}

void abandonReplacement(Replacement& replacement)
{
    _close(replacement.descriptor);
    replacement.descriptor = -1;
    std::remove(replacement.temporary);
}

bool finishReplacement(Replacement& replacement, const char* target)
{
    bool done = _commit(replacement.descriptor) == 0;
    int reason = errno;
    _close(replacement.descriptor);
    replacement.descriptor = -1;
    if (done && MoveFileExA(replacement.temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (done)
        reason = EIO;
    std::remove(replacement.temporary);
    errno = reason;
    return false;
}

void removeStaleTemporaries(const char* target, const char* mark, std::size_t largest, std::time_t staleSeconds)
{
    char pattern[pathLimit];
    if (std::snprintf(pattern, sizeof pattern, "%s%s*", target, mark) >= int(sizeof pattern))
        return;
    const std::size_t folderLength = directoryLength(target);
    const char* name = target + folderLength;
    const std::size_t nameLength = std::strlen(name);
    const std::time_t now = std::time(nullptr);
    struct __finddata64_t entry;
    intptr_t search = _findfirst64(pattern, &entry);
    if (search == -1)
        return;
    do {
        if ((entry.attrib & _A_SUBDIR) || !isTemporaryOf(entry.name, name, nameLength, mark) ||
            std::size_t(entry.size) > largest || now - entry.time_write < staleSeconds)
            continue;
        char path[pathLimit];
        if (std::snprintf(path, sizeof path, "%.*s%s", int(folderLength), target, entry.name) < int(sizeof path))
            std::remove(path);  // a file a writer still has open cannot be removed
    } while (_findnext64(search, &entry) == 0);
    _findclose(search);
}

}  // namespace sc68
