#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "removal_on_signal.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The file's bytes go unchanged on every system.
void useBinaryMode(std::FILE* file)
{
#ifdef _WIN32
    _setmode(_fileno(file), _O_BINARY);
#else
    (void)file;
#endif
}

// A new, empty file beside `target`, opened for writing; its name goes to
// `name`. Null (errno set) when none can be made.
std::FILE* createBeside(const std::string& target, std::string& name)
{
    std::string pattern = target + ".XXXXXX";
    int descriptor = -1;
    {
        // A signal that ends the tool removes the file: none comes between
        // its making and its registering.
        tool::SignalsHeld held;
        descriptor = ::mkstemp(pattern.data());
        if (descriptor >= 0 && !tool::removeOnSignal(pattern.c_str())) {
            ::close(descriptor);
            ::remove(pattern.c_str());
            errno = ENAMETOOLONG;
            return nullptr;
        }
    }
    if (descriptor < 0)
        return nullptr;
#ifndef _WIN32
    // The permissions a new file gets (mkstemp makes it private), or the old
    // file's when it is replaced.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(descriptor, mode);
#endif
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        int saved = errno;
        ::close(descriptor);
        tool::SignalsHeld held;
        ::remove(pattern.c_str());
        tool::keepOnSignal(pattern.c_str());
        errno = saved;
        return nullptr;
    }
    name = pattern;
    return file;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const char* what)
{
    if (reason_.empty())
        reason_ = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::open(const std::string& path)
{
    target_ = path;
    reason_.clear();
    errno = 0;
    if (path == "-") {
        file_ = stdout;
        useBinaryMode(file_);
    } else {
        std::error_code error;
        fs::path place = path;
        if (fs::is_symlink(place, error)) {
            fs::path named = fs::canonical(place, error);  // the file the link names takes the bytes
            if (!error)
                place = named;
        }
        const fs::file_status status = fs::status(place, error);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            file_ = std::fopen(path.c_str(), "wb");
        } else {
            file_ = createBeside(place.string(), temporary_);
            target_ = place.string();
        }
        if (!file_)
            return fail("cannot create");
    }
    start_ = std::ftell(file_);
    seekable_ = start_ >= 0 && std::fseek(file_, 0, SEEK_END) == 0;
    errno = 0;
    return true;
}

int OutputFile::descriptor() const { return file_ ? ::fileno(file_) : -1; }

bool OutputFile::write(const void* bytes, std::size_t size)
{
    if (!file_ || failed())
        return false;
    if (size && std::fwrite(bytes, 1, size, file_) != size)
        return fail("cannot write");
    return true;
}

bool OutputFile::rewrite(std::uint64_t offset, const void* bytes, std::size_t size)
{
    if (!file_ || failed() || !seekable_)
        return false;
    if (std::fseek(file_, long(start_ + std::int64_t(offset)), SEEK_SET) != 0)
        return fail("cannot seek");
    if (std::fwrite(bytes, 1, size, file_) != size)
        return fail("cannot write");
    if (std::fseek(file_, 0, SEEK_END) != 0)
        return fail("cannot seek");
    return true;
}

bool OutputFile::close()
{
    if (!file_)
        return !failed();
    if (std::fflush(file_) != 0)
        fail("cannot write");
    if (file_ != stdout && std::fclose(file_) != 0)
        fail("cannot write");
    file_ = nullptr;
    return !failed();
}

bool OutputFile::commit()
{
    if (!close()) {
        discard();
        return false;
    }
    if (!temporary_.empty()) {
        std::error_code error;
        {
            tool::SignalsHeld held;
            fs::rename(temporary_, target_, error);
            if (!error)
                tool::keepOnSignal(temporary_.c_str());
        }
        if (error) {
            reason_ = "cannot rename the finished file: " + error.message();
            discard();
            return false;
        }
        temporary_.clear();
    }
    return true;
}

void OutputFile::discard()
{
    if (file_ && file_ != stdout)
        std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) {
        tool::SignalsHeld held;
        std::remove(temporary_.c_str());
        tool::keepOnSignal(temporary_.c_str());
        temporary_.clear();
    }
}
