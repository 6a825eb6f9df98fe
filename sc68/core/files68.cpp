#include "core/files68.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sc68 {
namespace {

constexpr std::size_t readBlock = 4096;  // bytes read from a file at a time
constexpr char temporaryLetters[] = "XXXXXX";
constexpr std::size_t letterCount = sizeof temporaryLetters - 1;

// Where the directory part of `path` ends (0: `path` has none).
std::size_t directoryLength(const char* path)
{
    const char* last = std::strrchr(path, '/');
#ifdef _WIN32
    const char* backslash = std::strrchr(path, '\\');
    if (!last || (backslash && backslash > last))
        last = backslash;
#endif
    return last ? std::size_t(last - path) + 1 : 0;
}

// A name beginReplacement could have made for the file `name` with `mark`.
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

// A read of at most `limit` bytes: one byte more is asked for, so that a
// longer file is told from one of exactly `limit` bytes.
struct LimitedRead {
    std::size_t limit;
    ConsumeBlock consume;
    void* context;
    std::size_t done = 0;
    FileRead outcome = FileRead::whole;

    std::size_t nextSize(std::size_t block) const { return std::min(block, limit - done + 1); }

    // Hands on what was read, up to the limit. False once the limit is passed.
    bool take(const char* bytes, std::size_t size)
    {
        const std::size_t kept = std::min(size, limit - done);
        if (kept)
            consume(context, bytes, kept);
        done += kept;
        if (kept < size)
            outcome = FileRead::cut;
        return kept == size;
    }
};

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

#ifdef _WIN32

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
        replacement.descriptor =
            _open(replacement.temporary, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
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

#else

bool makeDirectory(const char* path) { return ::mkdir(path, 0755) == 0 || errno == EEXIST; }

FileRead readRegularFile(const char* path, std::size_t limit, ConsumeBlock consume, void* context)
{
    int file = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return FileRead::failed;
    struct stat info;
    LimitedRead reading{limit, consume, context};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
        reading.outcome = FileRead::failed;
    char block[readBlock];
    while (reading.outcome == FileRead::whole) {
        ssize_t size = ::read(file, block, reading.nextSize(sizeof block));
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0) {
            reading.outcome = size == 0 ? FileRead::whole : FileRead::failed;
            break;
        }
        if (!reading.take(block, std::size_t(size)))
            break;
    }
    ::close(file);
    return reading.outcome;
}

bool followLinks(const char* path, char* target, std::size_t capacity)
{
    constexpr int linkLimit = 40;  // links followed at most, as the kernel does
    if (std::snprintf(target, capacity, "%s", path) >= int(capacity))
        return false;
    for (int hop = 0; hop < linkLimit; ++hop) {
        struct stat info;
        if (::lstat(target, &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char link[pathLimit];
        ssize_t length = ::readlink(target, link, sizeof link);
        if (length <= 0 || std::size_t(length) >= sizeof link)
            return false;
        link[length] = 0;
        // A relative link is relative to the directory the link is in.
        std::size_t keep = link[0] == '/' ? 0 : directoryLength(target);
        if (keep + std::size_t(length) >= capacity)
            return false;
        std::memcpy(target + keep, link, std::size_t(length) + 1);
    }
    return false;
}

bool isRegularOrAbsent(const char* path)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

bool beginReplacement(Replacement& replacement, const char* target, const char* mark)
{
    constexpr mode_t newFileMode = 0644;
    if (!temporaryName(replacement, target, mark))
        return false;
    struct stat old;
    const mode_t mode = ::stat(target, &old) == 0 ? (old.st_mode & 07777) : newFileMode;
    replacement.descriptor = ::mkostemp(replacement.temporary, O_CLOEXEC);
    if (replacement.descriptor < 0)
        return false;
    // Held until the rename is done: a write at work is never taken for a stale one.
    ::flock(replacement.descriptor, LOCK_EX);
    if (::fchmod(replacement.descriptor, mode) != 0) {
        int reason = errno;
        ::unlink(replacement.temporary);
        ::close(replacement.descriptor);
        replacement.descriptor = -1;
        errno = reason;
        return false;
    }
    return true;
}

bool writeReplacement(Replacement& replacement, const char* text, std::size_t size)
{
    while (size > 0) {
        ssize_t written = ::write(replacement.descriptor, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        text += written;
        size -= std::size_t(written);
    }
    return true;
}

void abandonReplacement(Replacement& replacement)
{
    ::unlink(replacement.temporary);
    ::close(replacement.descriptor);
    replacement.descriptor = -1;
}

bool finishReplacement(Replacement& replacement, const char* target)
{
    bool done = ::fsync(replacement.descriptor) == 0 && ::rename(replacement.temporary, target) == 0;
    int reason = errno;
    if (!done)
        ::unlink(replacement.temporary);
    ::close(replacement.descriptor);
    replacement.descriptor = -1;
    errno = reason;
    return done;
}

void removeStaleTemporaries(const char* target, const char* mark, std::size_t largest, std::time_t staleSeconds)
{
    const std::size_t folderLength = directoryLength(target);
    char folder[pathLimit];
    std::snprintf(folder, sizeof folder, "%.*s", int(folderLength), target);
    DIR* directory = ::opendir(folderLength ? folder : ".");
    if (!directory)
        return;
    const char* name = target + folderLength;
    const std::size_t nameLength = std::strlen(name);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryOf(entry->d_name, name, nameLength, mark))
            continue;
        int file = ::openat(::dirfd(directory), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat info;
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            std::size_t(info.st_size) <= largest && now - info.st_mtime >= staleSeconds &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
        ::close(file);
    }
    ::closedir(directory);
}

#endif

}  // namespace sc68
