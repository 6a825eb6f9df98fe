#include "song_data.h"

#include <cmath>
#include <map>

namespace tunegen {
namespace {

constexpr int headerBytes = 20;
constexpr int instrumentBytes = 32;
constexpr int noiseOffset = 0xffff;

// Track byte codes.
constexpr int codeRelease = 0x60;
constexpr int codeGlide = 0x61;
constexpr int codeArpeggio = 0x62;
constexpr int codeVolume = 0x63;
constexpr int codeHold = 0x80;  // + rows - 1, up to 64 rows
constexpr int codeInstrument = 0xc0;
constexpr int maxHold = 64;
constexpr int maxInstruments = 64;

void putWord(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
}

void setWord(std::vector<std::uint8_t>& out, std::size_t at, int value)
{
    out[at] = static_cast<std::uint8_t>((value >> 8) & 0xff);
    out[at + 1] = static_cast<std::uint8_t>(value & 0xff);
}

std::vector<std::uint8_t> encodeTrack(const Track& track)
{
    std::vector<std::uint8_t> out;
    int instrument = -1;
    const auto& rows = track.rows;
    for (std::size_t i = 0; i < rows.size();) {
        const Row& r = rows[i];
        if (r.instrument && *r.instrument != instrument) {
            instrument = *r.instrument;
            out.push_back(static_cast<std::uint8_t>(codeInstrument + instrument));
        }
        if (r.arpeggio) {
            out.push_back(codeArpeggio);
            out.push_back(static_cast<std::uint8_t>(*r.arpeggio));
        }
        if (r.volume) {
            out.push_back(codeVolume);
            out.push_back(static_cast<std::uint8_t>(*r.volume));
        }
        switch (r.kind) {
        case Row::Kind::note:
            out.push_back(static_cast<std::uint8_t>(r.note));
            ++i;
            break;
        case Row::Kind::glide:
            out.push_back(codeGlide);
            out.push_back(static_cast<std::uint8_t>(r.note));
            ++i;
            break;
        case Row::Kind::release:
            out.push_back(codeRelease);
            ++i;
            break;
        case Row::Kind::hold: {
            // This row and the plain holds after it, as one byte.
            std::size_t run = 1;
            while (i + run < rows.size() && run < maxHold) {
                const Row& next = rows[i + run];
                if (next.kind != Row::Kind::hold || next.instrument || next.arpeggio || next.volume)
                    break;
                ++run;
            }
            out.push_back(static_cast<std::uint8_t>(codeHold + run - 1));
            i += run;
            break;
        }
        }
    }
    return out;
}

// Every note a bar's track plays, with its transposes and arpeggio, must be in
// the period table and no faster than Paula can fetch.
void checkTrack(const Score& score, const Track& track, const Bar& bar, int transpose, const std::string& fileName)
{
    int instrument = -1;
    int arpeggio = 0;
    int sounding = -1;  // table index of the note this track started, if any
    auto fail = [&](const Row& r, const std::string& what) {
        throw ScoreError(fileName + ":" + std::to_string(r.line) + ": " + what + " (track " + track.name +
                         ", bar at line " + std::to_string(bar.line) + ")");
    };
    auto check = [&](const Row& r) {
        const Instrument& ins = score.instruments[instrument];
        for (int k : {0, arpeggio >> 4, arpeggio & 15}) {
            int index = sounding + k;
            if (index < 0 || index >= noteCount)
                fail(r, "note " + noteName(r.note) + " with transpose " + std::to_string(transpose) + ", instrument " +
                            ins.name + " and arpeggio leaves the note table");
            if (notePeriod(index) < minPeriod)
                fail(r, "note " + noteName(r.note) + " sounds faster than Paula can play: period " +
                            std::to_string(notePeriod(index)) + " < " + std::to_string(minPeriod));
        }
    };
    for (const Row& r : track.rows) {
        if (r.instrument)
            instrument = *r.instrument;
        if (r.arpeggio)
            arpeggio = *r.arpeggio;
        if (r.kind == Row::Kind::note || r.kind == Row::Kind::glide) {
            sounding = r.note + transpose + score.instruments[instrument].transpose;
            check(r);
        } else if (r.arpeggio && sounding >= 0) {
            check(r);
        }
    }
}

}  // namespace

int notePeriod(int note)
{
    double hz = 440.0 * std::pow(2.0, (note - 57) / 12.0);
    return static_cast<int>(std::lround(paulaClock / (hz * 32)));
}

Song buildSong(const Score& score, const std::string& fileName)
{
    Song song;
    if (score.instruments.size() > maxInstruments)
        throw ScoreError(fileName + ": more than 64 instruments");

    // The order as bars, with distinct encoded tracks.
    std::vector<const Bar*> bars;
    for (std::size_t i = 0; i < score.order.size(); ++i) {
        if (static_cast<int>(i) == score.loopStart)
            song.loopBar = static_cast<int>(bars.size());
        for (const Bar& bar : score.sections[score.order[i]].bars)
            bars.push_back(&bar);
    }
    song.bars = static_cast<int>(bars.size());

    Track empty{"(empty)", std::vector<Row>(score.rowsPerBar), 0};
    std::map<std::vector<std::uint8_t>, int> trackIndex;
    std::vector<std::vector<std::uint8_t>> trackBytes;
    std::vector<std::uint8_t> order;
    for (const Bar* bar : bars) {
        for (const TrackRef& ref : bar->tracks) {
            const Track& track = ref.track < 0 ? empty : score.tracks[ref.track];
            if (ref.track >= 0)
                checkTrack(score, track, *bar, ref.transpose, fileName);
            auto bytes = encodeTrack(track);
            auto [it, added] = trackIndex.emplace(bytes, static_cast<int>(trackBytes.size()));
            if (added)
                trackBytes.push_back(bytes);
            if (it->second > 255)
                throw ScoreError(fileName + ":" + std::to_string(bar->line) + ": more than 256 distinct tracks");
            order.push_back(static_cast<std::uint8_t>(it->second));
            order.push_back(static_cast<std::uint8_t>(ref.transpose & 0xff));
        }
    }
    song.trackCount = static_cast<int>(trackBytes.size());

    // Layout: everything read as words first, the track bytes last.
    std::vector<std::uint8_t>& out = song.bytes;
    out.assign(headerBytes, 0);
    setWord(out, 0, score.speed);
    setWord(out, 2, score.rowsPerBar);
    setWord(out, 4, song.bars);
    setWord(out, 6, song.loopBar);

    setWord(out, 8, static_cast<int>(out.size()));
    out.insert(out.end(), order.begin(), order.end());

    setWord(out, 10, static_cast<int>(out.size()));
    std::size_t trackTable = out.size();
    out.resize(out.size() + 2 * trackBytes.size());

    setWord(out, 12, static_cast<int>(out.size()));
    std::size_t instrumentTable = out.size();
    out.resize(out.size() + instrumentBytes * score.instruments.size());

    setWord(out, 14, static_cast<int>(out.size()));
    for (int n = 0; n < noteCount; ++n)
        putWord(out, notePeriod(n));

    setWord(out, 18, static_cast<int>(out.size()));
    putWord(out, 0xffff);
    for (int k = 1; k < 16; ++k)
        putWord(out, static_cast<int>(std::lround(65536.0 * std::pow(2.0, -k / 12.0))));

    setWord(out, 16, static_cast<int>(out.size()));
    constexpr double pi = 3.14159265358979323846;
    for (int i = 0; i < 64; ++i)
        out.push_back(static_cast<std::uint8_t>(std::lround(127.0 * std::sin(2 * pi * i / 64)) & 0xff));

    std::vector<int> waveOffset(score.waves.size(), noiseOffset);
    std::vector<int> waveWords(score.waves.size(), noiseBytes / 2);
    for (std::size_t w = 0; w < score.waves.size(); ++w) {
        if (score.waves[w].noise)
            continue;
        waveOffset[w] = static_cast<int>(out.size());
        waveWords[w] = static_cast<int>(score.waves[w].samples.size() / 2);
        for (std::int8_t s : score.waves[w].samples)
            out.push_back(static_cast<std::uint8_t>(s));
    }

    for (std::size_t i = 0; i < score.instruments.size(); ++i) {
        const Instrument& ins = score.instruments[i];
        std::size_t at = instrumentTable + i * instrumentBytes;
        int second = ins.switchWave >= 0 ? ins.switchWave : ins.wave;
        setWord(out, at + 0, waveOffset[ins.wave]);
        setWord(out, at + 2, waveWords[ins.wave]);
        setWord(out, at + 4, waveOffset[second]);
        setWord(out, at + 6, waveWords[second]);
        out[at + 8] = static_cast<std::uint8_t>(ins.switchWave >= 0 ? ins.switchTick : 0);
        out[at + 9] = static_cast<std::uint8_t>(ins.transpose & 0xff);
        setWord(out, at + 10, ins.peak);
        setWord(out, at + 12, ins.attack);
        setWord(out, at + 14, ins.decay);
        setWord(out, at + 16, ins.sustain);
        setWord(out, at + 18, ins.release);
        out[at + 20] = static_cast<std::uint8_t>(ins.vibratoDelay);
        out[at + 21] = static_cast<std::uint8_t>(ins.vibratoSpeed);
        out[at + 22] = static_cast<std::uint8_t>(ins.vibratoDepth);
        out[at + 23] = static_cast<std::uint8_t>(ins.drop & 0xff);
        out[at + 24] = static_cast<std::uint8_t>(ins.glide);
    }

    for (std::size_t t = 0; t < trackBytes.size(); ++t) {
        setWord(out, trackTable + 2 * t, static_cast<int>(out.size()));
        out.insert(out.end(), trackBytes[t].begin(), trackBytes[t].end());
    }
    if (out.size() % 2)
        out.push_back(0);
    if (out.size() > 0x7fff)
        throw ScoreError(fileName + ": the song block is over 32 KiB; the replay indexes it with words");

    double barSeconds = static_cast<double>(score.rowsPerBar) * score.speed / replayRate;
    song.introSeconds = song.loopBar * barSeconds;
    song.loopSeconds = (song.bars - song.loopBar) * barSeconds;
    return song;
}

}  // namespace tunegen
