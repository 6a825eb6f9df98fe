#include "sound_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "output_file.h"
#include "wav_writer.h"

#ifdef ZR_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr SoundFormatInfo formats[] = {
    {SoundFormat::wav16, "wav", ".wav", "WAV, 16-bit PCM (the default)"},
#ifdef ZR_HAVE_SNDFILE
    {SoundFormat::wav24, "wav24", ".wav", "WAV, 24-bit PCM"},
    {SoundFormat::wavFloat, "float", ".wav", "WAV, 32-bit floating point"},
    {SoundFormat::flac, "flac", ".flac", "FLAC, 16-bit, lossless"},
    {SoundFormat::vorbis, "ogg", ".ogg", "Ogg Vorbis, lossy (quality 0.6 of 1)"},
#endif
};

class Wav16Writer : public SoundWriter {
public:
    bool open(const std::string& path, std::uint32_t rate, std::uint64_t announcedFrames) override
    {
        return wav_.open(path, rate, announcedFrames);
    }
    bool write(const std::int16_t* frames, std::uint32_t count) override { return wav_.write(frames, count); }
    bool close() override { return wav_.close(); }
    void discard() override { wav_.discard(); }
    std::string reason() const override { return wav_.reason(); }

private:
    WavWriter wav_;
};

#ifdef ZR_HAVE_SNDFILE

// libsndfile writes through the descriptor of an OutputFile: the temporary
// file, its renaming when complete and its removal on a failure or a signal
// are the OutputFile's.
class SndfileWriter : public SoundWriter {
public:
    explicit SndfileWriter(SoundFormat format) : format_(format) {}
    ~SndfileWriter() override { discard(); }

    bool open(const std::string& path, std::uint32_t rate, std::uint64_t) override
    {
        if (path == "-") {
            reason_ = "standard output takes 16-bit WAV only";
            return false;
        }
        if (!output_.open(path))
            return false;
        SF_INFO info{};
        info.samplerate = int(rate);
        info.channels = 2;
        info.format = formatCode();
        sound_ = sf_open_fd(output_.descriptor(), SFM_WRITE, &info, SF_FALSE);
        if (!sound_) {
            reason_ = std::string("cannot write: ") + sf_strerror(nullptr);
            output_.discard();
            return false;
        }
        if (format_ == SoundFormat::vorbis) {
            double quality = 0.6;
            sf_command(sound_, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
        }
        return true;
    }

    bool write(const std::int16_t* frames, std::uint32_t count) override
    {
        if (!sound_)
            return false;
        sf_count_t written = 0;
        if (format_ == SoundFormat::wavFloat) {
            // -32768 .. 32767 to -1.0 .. 1.0 (less a step), exactly: a float
            // holds every 16-bit value divided by 32768.
            floats_.resize(2 * std::size_t(count));
            for (std::size_t i = 0; i < floats_.size(); ++i)
                floats_[i] = float(frames[i]) / 32768.0f;
            written = sf_writef_float(sound_, floats_.data(), sf_count_t(count));
        } else {
            written = sf_writef_short(sound_, frames, sf_count_t(count));  // 24-bit: each value times 256
        }
        if (written != sf_count_t(count)) {
            reason_ = std::string("cannot write: ") + sf_strerror(sound_);
            discard();
            return false;
        }
        return true;
    }

    bool close() override
    {
        if (!sound_)
            return false;
        const int status = sf_close(sound_);
        sound_ = nullptr;
        if (status != 0) {
            reason_ = std::string("cannot write: ") + sf_error_number(status);
            output_.discard();
            return false;
        }
        return output_.commit();
    }

    void discard() override
    {
        if (sound_)
            sf_close(sound_);
        sound_ = nullptr;
        output_.discard();
    }

    std::string reason() const override { return reason_.empty() ? output_.reason() : reason_; }

private:
    int formatCode() const
    {
        switch (format_) {
        case SoundFormat::wav24: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        case SoundFormat::wavFloat: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        case SoundFormat::flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case SoundFormat::vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case SoundFormat::wav16: break;
        }
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }

    SoundFormat format_;
    OutputFile output_;
    SNDFILE* sound_ = nullptr;
    std::vector<float> floats_;
    std::string reason_;
};

#endif

}  // namespace

std::span<const SoundFormatInfo> soundFormats() { return formats; }

bool soundFormatNamed(std::string_view name, SoundFormat& format)
{
    for (const SoundFormatInfo& info : formats)
        if (name == info.name) {
            format = info.format;
            return true;
        }
    return false;
}

bool soundFormatOf(const std::string& path, SoundFormat& format)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string lower = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto endsWith = [&](std::string_view end) { return lower.size() > end.size() && lower.ends_with(end); };
    format = SoundFormat::wav16;
    if (endsWith(".flac"))
        return soundFormatNamed("flac", format);
    if (endsWith(".ogg") || endsWith(".oga"))
        return soundFormatNamed("ogg", format);
    return true;
}

const SoundFormatInfo& soundFormatInfo(SoundFormat format)
{
    for (const SoundFormatInfo& info : formats)
        if (info.format == format)
            return info;
    return formats[0];
}

std::unique_ptr<SoundWriter> makeSoundWriter(SoundFormat format)
{
#ifdef ZR_HAVE_SNDFILE
    if (format != SoundFormat::wav16)
        return std::make_unique<SndfileWriter>(format);
#endif
    (void)format;
    return std::make_unique<Wav16Writer>();
}
