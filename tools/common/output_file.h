// Where a tool's output file goes.
//
// A named file is written under a temporary name in its directory and takes
// the name only once everything was written (commit): a failed or cut-short
// run leaves an existing file as it was and no half-written one. "-" is
// standard output. A name that exists but is not a regular file (a device
// such as /dev/null, a named pipe) is written in place. Every write is
// checked; the first failure's reason is kept and later writes do nothing.
// A signal that ends the tool removes the temporary file (removal_on_signal.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // discards what was not committed

    bool open(const std::string& path);
    bool write(const void* bytes, std::size_t size);
    // Writes `size` bytes at `offset` from the start and returns to the end;
    // false (and no failure) when the output cannot seek, as a pipe.
    bool rewrite(std::uint64_t offset, const void* bytes, std::size_t size);
    // Everything flushed and closed, the temporary file renamed: true when
    // all went well.
    bool commit();
    // The temporary file removed (nothing for standard output or a device).
    void discard();

    // The open file's descriptor, for a library that writes through one
    // (what it writes bypasses write() and rewrite()); -1 when none is open.
    int descriptor() const;

    bool failed() const { return !reason_.empty(); }
    // Why it failed: "cannot write: No space left on device".
    const std::string& reason() const { return reason_; }

private:
    bool fail(const char* what);
    bool close();

    std::FILE* file_ = nullptr;
    std::string target_;     // the name asked for ("-": standard output)
    std::string temporary_;  // where the bytes go until commit; empty: written in place
    bool seekable_ = false;
    std::int64_t start_ = 0;  // where the output began in the file
    std::string reason_;
};
