// The few file-system calls the library makes besides reading a music file,
// in one place for every system: the configuration's directory, reading it
// only when it is a regular file, and the safe rewrite of the file (a
// temporary file beside it, renamed over the old one). Every file is read
// and written in binary: the same bytes on every system, no "\r\n".
// host_files_posix.cpp and host_files_windows.cpp make these calls of their
// systems; host_files.cpp has what is alike on both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace sc68 {

// Between a directory and a name in the paths the library makes.
#ifdef _WIN32
constexpr char pathSeparator = '\\';
#else
constexpr char pathSeparator = '/';
#endif

// Bytes of a directory or file name the library makes, zero byte included.
constexpr std::size_t pathLimit = 4096;

// `directory`, pathSeparator and `name` into `out` of pathLimit bytes. False,
// with `out` empty, when that is too long.
bool joinPath(char* out, const char* directory, const char* name);

// Creates the directory (its last level only). True when it exists
// afterwards; false with errno set otherwise.
bool makeDirectory(const char* path);

// Reads the file at `path` to its end in blocks, handing each to `consume`,
// when it is a regular file (a FIFO or a device could block or never end).
// False when it cannot be opened, is no regular file, or a read fails.
using ConsumeBlock = void (*)(void* context, const char* bytes, std::size_t size);
bool readRegularFile(const char* path, ConsumeBlock consume, void* context);

// The file `path` stands for once its symbolic links are followed (`path`
// itself when it is no link, or not there yet), into `target` of `capacity`
// bytes. False on a loop of links or a name too long. Windows: `path`.
bool followLinks(const char* path, char* target, std::size_t capacity);

// True when `path` names a regular file, or nothing yet: what a replacement
// may take the place of (never a directory, a FIFO or a device).
bool isRegularOrAbsent(const char* path);

// A file written beside `target` and put in its place in one step: `target`
// is then the old file or the new one, never neither. The temporary file is
// named `target`, `mark`, then six letters or digits; while it is written it
// is locked (where the system has locks), so that a write at work is never
// taken for a stale one; it gets the old file's permissions, or the usual
// ones for a new file.
struct Replacement {
    char temporary[pathLimit] = {};
    int descriptor = -1;
};

// Creates the temporary file. False with errno set.
bool beginReplacement(Replacement& replacement, const char* target, const char* mark);

// Writes all of `text` (`size` > 0). False with errno set.
bool writeReplacement(Replacement& replacement, const char* text, std::size_t size);

// Removes the temporary file; `target` stays as it was.
void abandonReplacement(Replacement& replacement);

// Puts the file on the disk and in `target`'s place. On failure, with errno
// set, the temporary file is removed and `target` is as it was.
bool finishReplacement(Replacement& replacement, const char* target);

// Removes the temporary files killed writes left beside `target`: files named
// as beginReplacement names them with `mark`, regular, of our user, no longer
// than `largest` bytes, untouched for `staleSeconds` and locked by no writer.
void removeStaleTemporaries(const char* target, const char* mark, std::size_t largest, std::time_t staleSeconds);

}  // namespace sc68
