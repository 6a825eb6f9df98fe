// host_files.h on POSIX systems (and the browser's file system under emscripten).
#include "core/host_files_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sc68 {
namespace {

constexpr std::size_t readBlock = 4096;  // bytes read from a file at a time

}  // namespace

std::size_t directoryLength(const char* path)
{
    const char* last = std::strrchr(path, '/');
    return last ? std::size_t(last - path) + 1 : 0;
}

bool makeDirectory(const char* path) { return ::mkdir(path, 0755) == 0 || errno == EEXIST; }

bool readRegularFile(const char* path, ConsumeBlock consume, void* context)
{
    int file = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info;
    bool done = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    char block[readBlock];
    while (done) {
        ssize_t size = ::read(file, block, sizeof block);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0) {
            done = size == 0;
            break;
        }
        consume(context, block, std::size_t(size));
    }
    ::close(file);
    return done;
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

}  // namespace sc68
