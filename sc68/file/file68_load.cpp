// SC68file_load: opens the stream, recognises what it holds and hands it to
// the reader for it. An SC68 file is read as it is; otherwise, in this order,
// a gzip file (named files only) or a Pack-Ice file is unpacked and loaded
// again, and an SNDH file is converted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/alloc68.h"
#include "core/error68.h"
#include "file/file68.h"
#include "file/gzip_input.h"
#include "file/ice_depack.h"
#include "file/load_reason.h"
#include "file/sc68_chunks.h"
#include "file/sndh_convert.h"

namespace sc68 {
namespace {

// Packed inside packed (gzip around ICE!, say) is followed this many levels.
constexpr int unpackLevels = 3;

struct Stream {
    const std::uint8_t* bytes;
    std::size_t size;
    const char* name;
    bool namedFile;  // gzip is taken from named files only
    int level;       // how many unpackings led here
};

void recordFailure(const char* name, const char* reason)
{
    recordError("SC68file_load(%s) : Failed (%s)", name ? name : "<nil>", reason);
}

disk* loadStream(const Stream& in);

// Loads what an unpacker produced, under the outer stream's name, and
// releases the unpacked bytes. The inner load records its own failure.
disk* loadUnpacked(std::uint8_t* data, std::size_t size, const Stream& outer)
{
    Stream inner{data, size, outer.name, false, outer.level + 1};
    disk* loaded = loadStream(inner);
    free68(data);
    return loaded;
}

// Unpacks the stream (gzip or ICE!) and loads the result again under the
// same name. A failed unpacking is this stream's failure, with the reason
// "read header"; a failure of the unpacked stream is recorded by its own load
// and leaves `reason` empty.
template <typename Unpack>
disk* unpackAndLoad(const Stream& in, const char* format, Unpack unpack, LoadReason& reason)
{
    if (in.level >= unpackLevels) {
        recordError("%s : packed more than %d times over", format, unpackLevels);
        reason.set("read header");
        return nullptr;
    }
    auto unpacked = unpack(in.bytes, in.size, loaderInputLimit);
    if (!unpacked.data) {
        recordError("%s : %s", format, unpacked.problem);
        reason.set("read header");
        return nullptr;
    }
    return loadUnpacked(unpacked.data, unpacked.size, in);
}

disk* loadStream(const Stream& in)
{
    LoadReason reason;
    disk* loaded = nullptr;
    // Inputs shorter than the SC68 identifier are refused, but for SNDH files:
    // their tag lies within the first 56 bytes, and a small one may end before.
    const bool longEnough = in.size >= sc68IdSize;
    if (longEnough && hasSc68Id(in.bytes, in.size)) {
        loaded = readSc68(in.bytes, in.size, reason);
    } else if (longEnough && in.namedFile && isGzip(in.bytes, in.size)) {
        loaded = unpackAndLoad(in, "gzip", gunzip, reason);
    } else if (longEnough && isIcePacked(in.bytes, in.size)) {
        loaded = unpackAndLoad(in, "ICE!", iceDepack, reason);
    } else if (isSndh(in.bytes, in.size)) {
        loaded = convertSndh(in.bytes, in.size, reason);
    } else {
        recordError("Not SC68 file : Missing ID");
        reason.set("read header");
    }
    if (!loaded && !reason.empty())
        recordFailure(in.name, reason.text);
    return loaded;
}

// Reads a whole file, at most loaderInputLimit bytes (an SC68 file's bytes
// beyond that would be trailing bytes, which are never read anyway).
struct FileBytes {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const char* reason = nullptr;
};

FileBytes readFile(std::FILE* file)
{
    FileBytes result;
    std::size_t capacity = 0;
    for (;;) {
        if (result.size == capacity) {
            if (capacity == loaderInputLimit)
                break;
            std::size_t wanted = capacity ? std::min(capacity * 2, loaderInputLimit) : std::size_t(64) << 10;
            auto* bigger = static_cast<std::uint8_t*>(alloc68(wanted));
            if (!bigger) {
                result.reason = "memory allocation";
                break;
            }
            if (result.size)
                std::memcpy(bigger, result.data, result.size);
            free68(result.data);
            result.data = bigger;
            capacity = wanted;
        }
        std::size_t got = std::fread(result.data + result.size, 1, capacity - result.size, file);
        result.size += got;
        if (got == 0) {
            // A stream that gives nothing but an error (a directory, say)
            // never opened as a file.
            if (std::ferror(file))
                result.reason = result.size ? "read data" : "open failure";
            break;
        }
    }
    if (result.reason) {
        free68(result.data);
        result.data = nullptr;
        result.size = 0;
    }
    return result;
}

}  // namespace

disk* SC68file_load(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        recordFailure(path, "open failure");
        return nullptr;
    }
    FileBytes whole = readFile(file);
    std::fclose(file);
    if (whole.reason) {
        recordFailure(path, whole.reason);
        return nullptr;
    }
    static constexpr std::uint8_t nothing = 0;
    Stream in{whole.data ? whole.data : &nothing, whole.size, path, true, 0};
    disk* loaded = loadStream(in);
    free68(whole.data);
    return loaded;
}

disk* SC68file_load(const void* block, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    char name[64];
    std::snprintf(name, sizeof name, "mem://%p:%p", block, static_cast<const void*>(bytes ? bytes + size : nullptr));
    if (!bytes) {
        recordFailure(name, "open failure");
        return nullptr;
    }
    return loadStream(Stream{bytes, size, name, false, 0});
}

void SC68file_release(disk* loaded) { free68(loaded); }

}  // namespace sc68
