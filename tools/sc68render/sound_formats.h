// The files sc68render writes: 16-bit WAV through the tools' own writer, and
// where libsndfile is at hand (not in the Windows build) 24-bit and
// floating-point WAV, FLAC and Ogg Vorbis through it. Each is written under a
// temporary name and takes its name only once complete (output_file.h).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

enum class SoundFormat { wav16, wav24, wavFloat, flac, vorbis };

struct SoundFormatInfo {
    SoundFormat format;
    const char* name;       // as --format takes it
    const char* extension;  // of a file named after the input
    const char* what;       // for --help
};

// The formats this build writes, 16-bit WAV first.
std::span<const SoundFormatInfo> soundFormats();

// The format --format NAME asks for; false when this build has none so named.
bool soundFormatNamed(std::string_view name, SoundFormat& format);

// The format a file's name asks for: ".flac" FLAC, ".ogg" or ".oga" Ogg
// Vorbis (any case); anything else 16-bit WAV. False when this build does
// not write the format the name asks for.
bool soundFormatOf(const std::string& path, SoundFormat& format);

const SoundFormatInfo& soundFormatInfo(SoundFormat format);

// Frames of 16-bit stereo into a file of a format. "-" is standard output,
// which takes 16-bit WAV only.
class SoundWriter {
public:
    virtual ~SoundWriter() = default;
    // `announcedFrames`: what a header written up front says (a pipe's).
    virtual bool open(const std::string& path, std::uint32_t rate, std::uint64_t announcedFrames) = 0;
    virtual bool write(const std::int16_t* frames, std::uint32_t count) = 0;  // left, right
    virtual bool close() = 0;  // false when anything failed; the file is then not there
    virtual void discard() = 0;
    // Why it failed: "cannot write: No space left on device".
    virtual std::string reason() const = 0;
};

std::unique_ptr<SoundWriter> makeSoundWriter(SoundFormat format);
