// SC68 file layout (all numbers 32-bit little-endian, no alignment):
//   56 bytes  identification text
//   "SC68" + size: the base chunk; size counts its 8 header bytes and the body
//   body: chunks "SC" + two-letter code + payload size + payload
// Bytes after the base chunk are never looked at.
#include "file/sc68_chunks.h"

#include <array>
#include <cstring>
#include <string_view>

#include "core/alloc68.h"
#include "core/error68.h"
#include "file/disk_block.h"

namespace sc68 {
namespace {

// 55 characters (the last two are spaces) and the zero byte.
constexpr char sc68Id[sc68IdSize + 1] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";
static_assert(sizeof sc68Id == sc68IdSize + 1 && sc68Id[54] == ' ' && sc68Id[55] == '\0');

constexpr std::size_t chunkHeaderSize = 8;

// What a chunk's payload means to the loader.
enum class ChunkAction {
    skip,          // "68" and unknown codes
    diskName,      // FN
    defaultMusic,  // DF
    openMusic,     // MU
    musicName,     // MN
    author,        // AN
    composer,      // CN
    replay,        // RE
    d0,            // D0
    loadAddress,   // AT
    seconds,       // TI
    frames,        // FR
    frequency,     // FQ
    hardware,      // TY
    data,          // DA
    endOfFile,     // EF
};

struct ChunkCode {
    std::string_view code;
    ChunkAction action;
    bool musicLevel;  // belongs to the music opened by the latest "MU"
};

constexpr std::array<ChunkCode, 15> chunkCodes{{
    {"68", ChunkAction::skip, false},
    {"FN", ChunkAction::diskName, false},
    {"DF", ChunkAction::defaultMusic, false},
    {"MU", ChunkAction::openMusic, false},
    {"MN", ChunkAction::musicName, true},
    {"AN", ChunkAction::author, true},
    {"CN", ChunkAction::composer, true},
    {"RE", ChunkAction::replay, true},
    {"D0", ChunkAction::d0, true},
    {"AT", ChunkAction::loadAddress, true},
    {"TI", ChunkAction::seconds, true},
    {"FR", ChunkAction::frames, true},
    {"FQ", ChunkAction::frequency, true},
    {"TY", ChunkAction::hardware, true},
    {"DA", ChunkAction::data, true},
}};

ChunkCode lookUp(std::string_view code)
{
    if (code == "EF")
        return {code, ChunkAction::endOfFile, false};
    for (const ChunkCode& known : chunkCodes)
        if (known.code == code)
            return known;
    return {code, ChunkAction::skip, false};
}

// A number is read as four bytes from the payload's start; bytes past the
// block's end (never there for a well-formed chunk) count as zero.
std::uint32_t littleEndian32(const std::uint8_t* p, const std::uint8_t* blockEnd)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | (p + i < blockEnd ? p[i] : 0);
    return value;
}

// Texts run to their first zero byte, which the block's padding guarantees.
const char* text(const std::uint8_t* payload) { return reinterpret_cast<const char*>(payload); }

enum class WalkEnd { byItself, endChunk, musicLimit, misplaced };

struct Walk {
    WalkEnd end = WalkEnd::byItself;
    bool ranPast = false;  // a payload size ran past the body's end
    std::size_t unread = 0;
    char misplacedCode[3] = {};  // the music chunk met before any "MU"
};

void apply(disk& loaded, ChunkAction action, const std::uint8_t* payload, std::uint32_t size,
           const std::uint8_t* blockEnd)
{
    music* track = loaded.music_count > 0 ? &loaded.musics[loaded.music_count - 1] : nullptr;
    auto number = [&] { return littleEndian32(payload, blockEnd); };
    switch (action) {
    case ChunkAction::skip:
    case ChunkAction::endOfFile: break;
    case ChunkAction::diskName: loaded.name = text(payload); break;
    case ChunkAction::defaultMusic: loaded.default_music = int(number()); break;
    case ChunkAction::openMusic: ++loaded.music_count; break;
    case ChunkAction::musicName: track->name = text(payload); break;
    case ChunkAction::author: track->author = text(payload); break;
    case ChunkAction::composer: track->composer = text(payload); break;
    case ChunkAction::replay: track->replay = text(payload); break;
    case ChunkAction::d0: track->d0 = number(); break;
    case ChunkAction::loadAddress: track->load_address = number(); break;
    case ChunkAction::seconds:
        track->length_ms = number() * 1000u;  // wraps modulo 2^32
        track->endless = number() >= endlessSeconds;
        break;
    case ChunkAction::frames: track->frames = number(); break;
    case ChunkAction::frequency: track->frequency = number(); break;
    case ChunkAction::hardware: track->hardware = number(); break;
    case ChunkAction::data:
        track->data = payload;
        track->data_size = size;
        break;
    }
}

Walk walkChunks(disk& loaded, const std::uint8_t* body, std::size_t length)
{
    const std::uint8_t* blockEnd = body + length + bodyPadding;
    Walk walk;
    const std::uint8_t* next = body;
    std::size_t unread = length;
    while (unread >= chunkHeaderSize && next[0] == 'S' && next[1] == 'C') {
        std::string_view code(reinterpret_cast<const char*>(next + 2), 2);
        std::uint32_t size = littleEndian32(next + 4, blockEnd);
        const std::uint8_t* payload = next + chunkHeaderSize;
        unread -= chunkHeaderSize;

        ChunkCode chunk = lookUp(code);
        if (chunk.musicLevel && loaded.music_count == 0) {
            walk.end = WalkEnd::misplaced;
            std::memcpy(walk.misplacedCode, code.data(), 2);
            return walk;
        }
        if (chunk.action == ChunkAction::endOfFile) {
            walk.end = WalkEnd::endChunk;
            return walk;
        }
        if (chunk.action == ChunkAction::openMusic && loaded.music_count == musicLimit) {
            walk.end = WalkEnd::musicLimit;
            return walk;
        }
        if (size > unread) {
            walk.ranPast = true;
            break;
        }
        apply(loaded, chunk.action, payload, size, blockEnd);
        next = payload + size;
        unread -= size;
    }
    walk.unread = unread;
    return walk;
}

}  // namespace

bool hasSc68Id(const std::uint8_t* bytes, std::size_t size)
{
    return size >= sc68IdSize && std::memcmp(bytes, sc68Id, sc68IdSize) == 0;
}

disk* readSc68(const std::uint8_t* bytes, std::size_t size, LoadReason& reason)
{
    std::size_t at = sc68IdSize;
    if (size - at < 4 || std::memcmp(bytes + at, "SC68", 4) != 0) {
        recordError("Not SC68 file : Missing BASE Chunk");
        reason.set("read header");
        return nullptr;
    }
    at += 4;
    std::uint32_t baseSize = size - at < 4 ? 0 : littleEndian32(bytes + at, bytes + size);
    if (baseSize <= chunkHeaderSize) {
        recordError("Not SC68 file : Weird BASE Chunk size");
        reason.set("read header");
        return nullptr;
    }
    at += 4;
    std::size_t length = baseSize - chunkHeaderSize;
    // A body longer than what is there could never be read in full: refused
    // before any memory is taken for it.
    if (length > size - at) {
        reason.set("read data");
        return nullptr;
    }
    disk* loaded = allocateDisk(length);
    if (!loaded) {
        reason.set("memory allocation");
        return nullptr;
    }
    std::uint8_t* body = diskBody(loaded);
    std::memcpy(body, bytes + at, length);

    Walk walk = walkChunks(*loaded, body, length);
    if (walk.end == WalkEnd::misplaced) {
        free68(loaded);
        reason.set(walk.misplacedCode);
        return nullptr;
    }
    if (walk.end == WalkEnd::byItself && (walk.ranPast || walk.unread != 0)) {
        free68(loaded);
        reason.set("prematured end of file");
        return nullptr;
    }
    if (!validateDisk(*loaded)) {
        free68(loaded);
        reason.set("validation test");
        return nullptr;
    }
    return loaded;
}

}  // namespace sc68
