// An SNDH file is 68000 code: three 4-byte entries (init at +0 with the
// sub-tune number in D0, exit at +4, play at +8), the tag "SNDH" (at +12),
// then a header of tags up to "HDNS" or up to the code that the entries jump
// to, then the replay code and data. Numbers in the file are big-endian.
//
// Tags read (texts end with a zero byte; the order is free; zero bytes pad
// between tags):
//   TITL text         title                 -> disk.name
//   COMM text         composer              -> music.author (and so .composer)
//   RIPP, CONV text   ripper, converter     -> music.ripper, .converter
//   YEAR text         year of release       -> music.year
//   ##nn              sub-tune count (default 1, at most 99) -> disk.music_count
//   #!nn or !#nn      default sub-tune, from 1 -> disk.default_music (from 0)
//   TAnnn TBnnn TCnnn TDnnn !Vnnn
//                     replay timer (MFP timer A-D or the vertical blank) and
//                     its rate in Hz (default 50) -> music.timer, .frequency
//   TIME              one 16-bit word per sub-tune: seconds -> music.length_ms
//   FRMS              one 32-bit word per sub-tune: replay passes (0: no end
//                     known) -> music.frames, which takes precedence over TIME
//   #!SN or !#SN      one 16-bit offset per sub-tune, from the tag's first
//                     byte, to the sub-tune's name -> music.name (the SNDH
//                     format's document, v2.1 and v2.2, spells it "#!SN";
//                     files in circulation have "!#SN" too)
//   FLAG              one 16-bit offset per sub-tune, from the tag's first
//                     byte, to the sub-tune's hardware letters (y YM-2149,
//                     e STE DMA sound, a-d MFP timers, l LMC1992, ...); a
//                     single text of letters in place of the offsets serves
//                     every sub-tune -> music.flags; "e" or a DMA sound rate
//                     (a digit 0-3: 6258, 12517, 25033, 50066 Hz) adds STE
//                     DMA sound to the music's hardware
//   HDNS              end of the header
// Other tags are passed over. The name and flag texts that the offsets
// point at are passed over too, so that no text is read as a tag.
//
// Validation: the init entry must be a branch or a jump (bra, bsr or jmp), as
// in every SNDH file; a file that merely mentions "SNDH" near its start (a
// text, say) is refused with the reason "validation test".
//
// The machine: an SNDH file plays on the STE unless its flags say otherwise.
// For music the STE is a superset of the ST (the same YM-2149 and MFP, plus
// DMA sound and the LMC1992, which at its reset settings passes the YM
// through unchanged), and the FLAG tag came with SNDH 2.2: most STE music in
// circulation has none. "e" or a DMA rate digit asks for the STE; "y" without
// them names the YM-2149 alone, which the ST has.
//
// The disk: one music per sub-tune, each with d0 = its sub-tune number (from
// 1), the whole file as its data, placed at the default load address so that
// init, exit and play are at +0, +4 and +8 of it, hardware Atari ST (with STE
// DMA sound when its flags ask for it), no external replay, a length from
// "FRMS" or "TIME" where given (0 otherwise: the library's default play
// time). The usual validation completes the rest (names from the title,
// frames from length and frequency).
#include "file/sndh_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/alloc68.h"
#include "core/big_endian.h"
#include "core/error68.h"
#include "file/disk_block.h"

namespace sc68 {
namespace {

constexpr std::size_t sndhSearchSpan = 56;  // "SNDH" is looked for in these bytes
constexpr std::size_t headerScanLimit = 8192;
constexpr std::array<std::size_t, 3> entryOffsets{0, 4, 8};

// Where tag values are found in the file: offsets, 0 when absent.
struct SndhTags {
    std::size_t title = 0;
    std::size_t composer = 0;
    std::size_t ripper = 0;
    std::size_t converter = 0;
    std::size_t year = 0;
    int subTunes = 1;
    int defaultSubTune = 0;    // from 1; 0 when not given
    std::uint32_t rate = 0;    // Hz; 0 when not given
    char timer = 0;            // 'A'-'D', 'V'; 0 when not given
    std::size_t times = 0;     // first "TIME" word
    std::size_t frames = 0;    // first "FRMS" long word
    std::size_t names = 0;     // the "#!SN" (or "!#SN") tag
    std::size_t flags = 0;     // the "FLAG" tag
    bool sharedFlags = false;  // "FLAG" is followed by one text for every sub-tune
};

// Where the code begins: the nearest target of the three entries' branches
// (bra.s, bra.w or jmp d16(pc)) that lies after the "SNDH" tag, else the
// scan limit. The tags never reach into the code.
std::size_t headerEnd(const std::uint8_t* bytes, std::size_t size, std::size_t tagsStart)
{
    std::size_t end = size < headerScanLimit ? size : headerScanLimit;
    for (std::size_t at : entryOffsets) {
        std::uint16_t op = big_endian::read16(bytes + at);
        long target;
        if (op == 0x6000 || op == 0x4EFA)
            target = long(at) + 2 + std::int16_t(big_endian::read16(bytes + at + 2));
        else if ((op & 0xFF00) == 0x6000)
            target = long(at) + 2 + std::int8_t(op & 0xFF);
        else
            continue;
        if (target >= long(tagsStart) && std::size_t(target) < end)
            end = std::size_t(target);
    }
    return end;
}

bool initIsBranch(const std::uint8_t* bytes)
{
    std::uint16_t op = big_endian::read16(bytes);
    bool branch = (op & 0xFE00) == 0x6000;                                     // bra, bsr
    bool jump = op == 0x4EF8 || op == 0x4EF9 || op == 0x4EFA || op == 0x4EFB;  // jmp abs.w, abs.l, d16(pc), d8(pc,xn)
    return branch || jump;
}

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Decimal digits from `at`, at most `limit` of them; `at` moves past them.
// Returns -1 when there is no digit.
long decimal(const std::uint8_t* bytes, std::size_t end, std::size_t& at, int limit)
{
    if (at >= end || !isDigit(bytes[at]))
        return -1;
    long value = 0;
    for (int n = 0; n < limit && at < end && isDigit(bytes[at]); ++n, ++at)
        value = value * 10 + (bytes[at] - '0');
    return value;
}

// Offset of a text that starts at `at`; `at` moves past its zero byte. An
// empty text counts as absent (0).
std::size_t text(const std::uint8_t* bytes, std::size_t end, std::size_t& at)
{
    std::size_t start = at;
    while (at < end && bytes[at] != 0)
        ++at;
    std::size_t found = at > start ? start : 0;
    if (at < end)
        ++at;
    return found;
}

bool tagAt(const std::uint8_t* bytes, std::size_t end, std::size_t at, std::string_view tag)
{
    return end - at >= tag.size() && std::memcmp(bytes + at, tag.data(), tag.size()) == 0;
}

struct TimerTag {
    std::string_view tag;
    char timer;
};
constexpr std::array<TimerTag, 5> timerTags{{{"TA", 'A'}, {"TB", 'B'}, {"TC", 'C'}, {"TD", 'D'}, {"!V", 'V'}}};

bool isDmaRate(std::uint8_t c) { return c >= '0' && c <= '3'; }

bool isFlagLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || c == '~' || isDmaRate(c); }

struct ModelChoice {
    AtariModel model;
    const char* reason;
};

// The machine a sub-tune's flags (none: no FLAG tag) ask for.
ModelChoice modelOf(const char* flags)
{
    if (!flags)
        return {AtariModel::ste, "SNDH without FLAG tag: the STE"};
    bool ym = false;
    for (const char* c = flags; *c; ++c) {
        if (*c == 'e')
            return {AtariModel::ste, "FLAG e: STE DMA sound"};
        if (isDmaRate(std::uint8_t(*c)))
            return {AtariModel::ste, "FLAG: an STE DMA sound rate"};
        ym |= *c == 'y';
    }
    if (ym)
        return {AtariModel::st, "FLAG y without STE DMA sound: the ST"};
    return {AtariModel::ste, "FLAG names no sound chip: the STE"};
}

// Where the texts of an offset table end: the table of `count` words at
// `tag` + 4, each an offset from `tag` to a zero-ended text. Offsets outside
// [`tag`, `end`) are passed over.
std::size_t offsetTextsEnd(const std::uint8_t* bytes, std::size_t end, std::size_t tag, int count)
{
    std::size_t table = tag + 4;
    std::size_t last = std::min(end, table + 2 * std::size_t(count));
    for (int i = 0; i < count && table + 2 * std::size_t(i) + 2 <= end; ++i) {
        std::size_t at = tag + big_endian::read16(bytes + table + 2 * std::size_t(i));
        if (at < table || at >= end)
            continue;
        while (at < end && bytes[at] != 0)
            ++at;
        last = std::max(last, std::min(end, at + 1));
    }
    return last;
}

SndhTags readTags(const std::uint8_t* bytes, std::size_t size, std::size_t tagsStart)
{
    SndhTags tags;
    std::size_t end = headerEnd(bytes, size, tagsStart);
    std::size_t at = tagsStart;
    auto isTag = [&](std::string_view tag) { return tagAt(bytes, end, at, tag); };
    auto followedByDigit = [&](std::size_t length) { return at + length < end && isDigit(bytes[at + length]); };

    auto textTag = [&](std::string_view tag, std::size_t& field) {
        if (!isTag(tag))
            return false;
        at += 4;
        field = text(bytes, end, at);
        return true;
    };
    while (at < end) {
        if (isTag("HDNS"))
            break;
        if (textTag("TITL", tags.title) || textTag("COMM", tags.composer) || textTag("RIPP", tags.ripper) ||
            textTag("CONV", tags.converter) || textTag("YEAR", tags.year))
            continue;
        const TimerTag* timer = std::find_if(timerTags.begin(), timerTags.end(),
                                             [&](const TimerTag& t) { return isTag(t.tag) && followedByDigit(2); });
        if (isTag("TIME")) {
            at += 4;
            tags.times = at;
            at += std::min(end - at, 2 * std::size_t(tags.subTunes));
        } else if (isTag("FRMS")) {
            at += 4;
            tags.frames = at;
            at += std::min(end - at, 4 * std::size_t(tags.subTunes));
        } else if (isTag("#!SN") || isTag("!#SN")) {
            tags.names = at;
            at = offsetTextsEnd(bytes, end, at, tags.subTunes);
        } else if (isTag("FLAG")) {
            tags.flags = at;
            tags.sharedFlags = at + 4 < end && isFlagLetter(bytes[at + 4]);
            if (tags.sharedFlags) {
                at += 4;
                text(bytes, end, at);
            } else {
                at = offsetTextsEnd(bytes, end, at, tags.subTunes);
            }
        } else if (isTag("##") && followedByDigit(2)) {
            at += 2;
            tags.subTunes = int(decimal(bytes, end, at, 2));
        } else if ((isTag("#!") || isTag("!#")) && followedByDigit(2)) {
            at += 2;
            tags.defaultSubTune = int(decimal(bytes, end, at, 2));
        } else if (timer != timerTags.end()) {
            at += 2;
            tags.rate = std::uint32_t(decimal(bytes, end, at, 5));
            tags.timer = timer->timer;
        } else {
            ++at;  // padding, or a tag passed over
        }
    }
    if (tags.subTunes < 1)
        tags.subTunes = 1;
    if (tags.subTunes > musicLimit)
        tags.subTunes = musicLimit;
    return tags;
}

// Offset of the "SNDH" tag within the first bytes, or -1. The file may be
// shorter than those bytes: a small replay with few tags is.
long sndhTag(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t span = std::min(size, sndhSearchSpan);
    for (std::size_t at = 0; at + 4 <= span; ++at)
        if (std::memcmp(bytes + at, "SNDH", 4) == 0)
            return long(at);
    return -1;
}

}  // namespace

bool isSndh(const std::uint8_t* bytes, std::size_t size) { return sndhTag(bytes, size) >= 0; }

disk* convertSndh(const std::uint8_t* bytes, std::size_t size, LoadReason& reason)
{
    long tag = sndhTag(bytes, size);
    if (tag < 0 || size < entryOffsets.back() + 4 || size > UINT32_MAX) {
        reason.set("read header");
        return nullptr;
    }
    if (!initIsBranch(bytes)) {
        recordError("Not SNDH file : no branch at the init entry");
        reason.set("validation test");
        return nullptr;
    }
    SndhTags tags = readTags(bytes, size, std::size_t(tag) + 4);

    disk* loaded = allocateDisk(size);
    if (!loaded) {
        reason.set("read header");
        return nullptr;
    }
    std::uint8_t* copy = diskBody(loaded);
    std::memcpy(copy, bytes, size);
    auto textAt = [&](std::size_t offset) { return offset ? reinterpret_cast<const char*>(copy + offset) : nullptr; };

    // A text that an offset table points at, for sub-tune `index`; none when
    // the table or the offset lies outside the file.
    auto offsetText = [&](std::size_t tag, int index) -> const char* {
        std::size_t entry = tag + 4 + 2 * std::size_t(index);
        if (!tag || entry + 2 > size)
            return nullptr;
        std::size_t at = tag + big_endian::read16(bytes + entry);
        return at > entry && at < size && bytes[at] ? reinterpret_cast<const char*>(copy + at) : nullptr;
    };

    loaded->name = textAt(tags.title);
    loaded->music_count = tags.subTunes;
    loaded->default_music = tags.defaultSubTune - 1;
    for (int i = 0; i < tags.subTunes; ++i) {
        music& track = loaded->musics[i];
        track.d0 = std::uint32_t(i + 1);
        track.frequency = tags.rate;
        track.timer = tags.timer;
        track.author = textAt(tags.composer);
        track.ripper = textAt(tags.ripper);
        track.converter = textAt(tags.converter);
        track.year = textAt(tags.year);
        track.name = offsetText(tags.names, i);
        track.flags = tags.sharedFlags ? textAt(tags.flags + 4) : offsetText(tags.flags, i);
        const ModelChoice choice = modelOf(track.flags);
        track.model = choice.model;
        track.modelReason = choice.reason;
        track.hardware = hardwareAtariSt;
        if (track.flags && std::strpbrk(track.flags, "e0123"))
            track.hardware |= hardwareSteDma;
        track.data = copy;
        track.data_size = std::uint32_t(size);
        std::size_t word = tags.times + 2 * std::size_t(i);
        if (tags.times && word + 2 <= size)
            track.length_ms = std::uint32_t(big_endian::read16(bytes + word)) * 1000u;
        std::size_t frames = tags.frames + 4 * std::size_t(i);
        if (tags.frames && frames + 4 <= size)
            track.frames = big_endian::read32(bytes + frames);
    }
    if (!validateDisk(*loaded)) {
        free68(loaded);
        reason.set("validation test");
        return nullptr;
    }
    return loaded;
}

}  // namespace sc68
