// The SC68 music file as the library keeps it once loaded: one `disk` for the
// file holding a table of `music` records (tracks), and the loader that reads
// it from a named file or from a memory block.
//
// Besides SC68 files the loader takes gzip-compressed files (named files
// only), Pack-Ice ("ICE!") packed files and SNDH files (converted into a disk).
// Failures go to the library's error list (core/error68.h); nothing is printed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sc68 {

// Hardware flags of a music ("TY" chunk).
constexpr std::uint32_t hardwareAtariSt = 1;  // YM-2149, MFP-68901, video shifter
constexpr std::uint32_t hardwareSteDma = 2;   // STE DMA sound with MicroWire
constexpr std::uint32_t hardwareAmiga = 4;    // Paula

// The Atari machines a music may play on: the ST, and the STE (the ST's
// YM-2149 and MFP, plus DMA sound and the LMC1992).
enum class AtariModel : std::uint8_t { st, ste };

constexpr int musicLimit = 99;  // musics a disk holds at most
constexpr std::uint32_t defaultLoadAddress = 0x8000;
constexpr std::uint32_t defaultFrequency = 50;  // replay passes per second

// Largest input the loader reads from a named file, and the most that a gzip
// or Pack-Ice input may unpack to.
constexpr std::size_t loaderInputLimit = 16u << 20;

// One music (track). Texts and data point into the disk's own block; a
// missing text is null.
struct music {
    std::uint32_t d0;            // D0 for the init routine
    std::uint32_t load_address;  // where code and data are placed in 68000 memory
    std::uint32_t frequency;     // replay passes per second
    std::uint32_t start_ms;      // sum of the lengths of the musics before this one
    std::uint32_t length_ms;     // play time in milliseconds
    std::uint32_t frames;        // play time in replay passes (0: library default)
    std::uint32_t hardware;      // hardware flags above
    const char* name;
    const char* author;
    const char* composer;
    const char* replay;     // external replay routine, null when the data has its own
    const char* year;       // year of release (SNDH "YEAR")
    const char* ripper;     // who took it out of its program (SNDH "RIPP")
    const char* converter;  // who made the file (SNDH "CONV")
    const char* flags;      // SNDH "FLAG" letters: y YM-2149, e STE DMA, a-d MFP timers, ...
    char timer;        // what drives the replay on its machine: 'A'-'D' (MFP timer), 'V' (vertical blank), 0 (not said)
    AtariModel model;  // the Atari machine the file asks for (Atari hardware only)
    const char* modelReason;  // why, in a few words (a static text)
    std::uint32_t data_size;
    const std::uint8_t* data;  // 68000 code and data
    bool endless;              // the file gives 2^32 - 1 seconds or more: "for ever" (see endlessSeconds)
};

// The longest length a file can give in seconds (an SC68 "TI" of
// 0xFFFFFFFF): files use it to say that a music plays for ever.
constexpr std::uint64_t endlessSeconds = 0xFFFFFFFFu;

// One loaded file: the record, then the file's body in the same block.
struct disk {
    int default_music;        // counted from 0
    int music_count;          // 1 .. musicLimit
    std::uint32_t length_ms;  // sum of the musics' lengths
    std::uint32_t hardware;   // OR of the musics' hardware flags
    const char* name;
    music musics[musicLimit];  // the first music_count are loaded
};

// Loads a named file. Returns a new disk, or null after recording the reason
// in the error list ("SC68file_load(%s) : Failed (%s)").
disk* SC68file_load(const char* path);

// Loads from a memory block of exactly `size` bytes; the block is not kept
// (the disk holds its own copy). The block is named "mem://first:end" in
// messages.
disk* SC68file_load(const void* block, std::size_t size);

// Releases a loaded disk; null is fine.
void SC68file_release(disk* loaded);

}  // namespace sc68
