#include "file/gzip_input.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/alloc68.h"

namespace sc68 {
namespace {

// zlib's own allocations go through the library's handlers too.
voidpf zlibAlloc(voidpf, uInt items, uInt size)
{
    if (size != 0 && items > SIZE_MAX / size)
        return nullptr;
    return alloc68(std::size_t(items) * size);
}

void zlibFree(voidpf, voidpf block) { free68(block); }

// Output grows by doubling from a first guess, never beyond the limit.
struct Output {
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;

    bool grow(std::size_t used, std::size_t limit)
    {
        std::size_t wanted = capacity == 0 ? std::size_t(64) << 10 : capacity * 2;
        wanted = std::min(wanted, limit);
        if (wanted <= capacity)
            return false;
        auto* bigger = static_cast<std::uint8_t*>(alloc68(wanted));
        if (!bigger)
            return false;
        if (used)
            std::memcpy(bigger, data, used);
        free68(data);
        data = bigger;
        capacity = wanted;
        return true;
    }
};

}  // namespace

bool isGzip(const std::uint8_t* bytes, std::size_t size)
{
    return size >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08;
}

GzipInflated gunzip(const std::uint8_t* bytes, std::size_t size, std::size_t limit)
{
    GzipInflated result;
    z_stream stream{};
    stream.zalloc = zlibAlloc;
    stream.zfree = zlibFree;
    if (size > UINT_MAX || inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        result.problem = "cannot start inflating";
        return result;
    }
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = uInt(size);

    Output out;
    std::size_t used = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (used == out.capacity && !out.grow(used, limit)) {
            result.problem = out.capacity >= limit ? "inflated data too large" : "memory allocation";
            break;
        }
        stream.next_out = out.data + used;
        stream.avail_out = uInt(std::min<std::size_t>(out.capacity - used, UINT_MAX));
        uInt before = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        used += before - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;  // input ended inside the stream
        if (status == Z_BUF_ERROR)
            status = Z_OK;  // output full: grow and go on
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || used == 0) {
        if (!result.problem)
            result.problem = "corrupt or truncated data";
        free68(out.data);
        return result;
    }
    result.data = out.data;
    result.size = used;
    return result;
}

}  // namespace sc68
