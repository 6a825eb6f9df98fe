// Reads the score text into a Score. Statements start at the beginning of a
// line; lines that start with white space continue the statement above.
// '#' at the start of a word begins a comment (so "C#4" stays a note).
#include "score.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace tunegen {
namespace {

constexpr std::array<const char*, 12> noteNames{"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int maxWaveBytes = 2048;

struct Line {
    int number = 0;
    std::vector<std::string> words;
};

struct Statement {
    std::vector<Line> lines;  // the first holds the keyword
};

class Parser {
public:
    Parser(const std::string& text, std::string fileName) : fileName_(std::move(fileName)) { split(text); }

    Score run()
    {
        for (const Statement& st : statements_)
            statement(st);
        finish();
        return std::move(score_);
    }

private:
    [[noreturn]] void fail(int line, const std::string& message) const
    {
        throw ScoreError(fileName_ + ":" + std::to_string(line) + ": " + message);
    }

    void split(const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        for (int number = 1; std::getline(in, raw); ++number) {
            Line line{number, {}};
            bool continuation = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
            std::istringstream words(raw);
            for (std::string w; words >> w;) {
                if (w[0] == '#')
                    break;
                line.words.push_back(w);
            }
            if (line.words.empty())
                continue;
            if (continuation) {
                if (statements_.empty())
                    fail(number, "indented line continues no statement");
                statements_.back().lines.push_back(std::move(line));
            } else {
                statements_.push_back(Statement{{std::move(line)}});
            }
        }
    }

    // ---- numbers and names

    int integer(const std::string& text, int line, int low, int high, const char* what) const
    {
        std::size_t used = 0;
        int value = 0;
        try {
            value = std::stoi(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size())
            fail(line, std::string(what) + ": '" + text + "' is not a whole number");
        if (value < low || value > high)
            fail(line,
                 std::string(what) + " " + text + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return value;
    }

    // A volume or a volume step, 0..64 with a fraction, as 1/256ths.
    int volume(const std::string& text, int line, const char* what) const
    {
        std::size_t used = 0;
        double value = -1;
        try {
            value = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size())
            fail(line, std::string(what) + ": '" + text + "' is not a number");
        if (value < 0 || value > 64)
            fail(line, std::string(what) + " " + text + " is outside 0..64");
        return static_cast<int>(std::lround(value * 256));
    }

    static bool isName(const std::string& s)
    {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    }

    void newName(std::map<std::string, int>& names, const std::string& name, int index, int line, const char* what)
    {
        if (!isName(name))
            fail(line, std::string(what) + " name '" + name + "' must be letters, digits and _");
        if (!names.emplace(name, index).second)
            fail(line, std::string(what) + " '" + name + "' is defined twice");
    }

    int lookup(const std::map<std::string, int>& names, const std::string& name, int line, const char* what) const
    {
        auto it = names.find(name);
        if (it == names.end())
            fail(line, "unknown " + std::string(what) + " '" + name + "'");
        return it->second;
    }

    static std::vector<std::string> list(const std::string& text)
    {
        std::vector<std::string> items;
        std::string item;
        std::istringstream in(text);
        while (std::getline(in, item, ','))
            items.push_back(item);
        return items;
    }

    // ---- statements

    void statement(const Statement& st)
    {
        const Line& head = st.lines.front();
        const std::string& key = head.words[0];
        auto single = [&]() -> const std::string& {
            if (st.lines.size() != 1 || head.words.size() != 2)
                fail(head.number, "'" + key + "' takes one value on its line");
            return head.words[1];
        };
        if (key == "title")
            score_.title = single();
        else if (key == "composer")
            score_.composer = single();
        else if (key == "speed")
            score_.speed = integer(single(), head.number, 1, 255, "speed");
        else if (key == "rows")
            score_.rowsPerBar = integer(single(), head.number, 1, 255, "rows");
        else if (key == "channels")
            channels(st);
        else if (key == "wave")
            wave(st);
        else if (key == "instrument")
            instrument(st);
        else if (key == "track")
            track(st);
        else if (key == "section")
            section(st);
        else if (key == "order")
            order(st);
        else
            fail(head.number, "unknown statement '" + key + "'");
    }

    void channels(const Statement& st)
    {
        const Line& head = st.lines.front();
        if (st.lines.size() != 1 || head.words.size() != channelCount + 1)
            fail(head.number, "'channels' names the four channels on one line");
        for (int c = 0; c < channelCount; ++c)
            score_.channelNames[c] = head.words[c + 1];
    }

    void wave(const Statement& st)
    {
        const Line& head = st.lines.front();
        std::vector<std::string> w;
        for (const Line& l : st.lines)
            w.insert(w.end(), l.words.begin(), l.words.end());
        if (w.size() < 3)
            fail(head.number, "wave needs a name and a kind");
        Wave wave{w[1], false, {}, head.number};
        newName(waveNames_, wave.name, static_cast<int>(score_.waves.size()), head.number, "wave");

        int amp = 120;
        if (w.back().rfind("amp=", 0) == 0) {
            amp = integer(w.back().substr(4), head.number, 1, 127, "amp");
            w.pop_back();
        }
        const std::string& kind = w[2];
        auto length = [&](std::size_t i) {
            if (w.size() <= i)
                fail(head.number, "wave " + kind + " needs a length");
            int n = integer(w[i], head.number, 2, maxWaveBytes, "wave length");
            if (n % 2)
                fail(head.number, "wave length must be even (Paula plays words)");
            return n;
        };
        auto expect = [&](std::size_t n) {
            if (w.size() != n)
                fail(head.number, "wrong number of values for wave " + kind);
        };
        auto put = [&](double v) {
            wave.samples.push_back(static_cast<std::int8_t>(std::clamp<long>(std::lround(v), -128, 127)));
        };
        constexpr double pi = 3.14159265358979323846;
        if (kind == "noise") {
            expect(3);
            wave.noise = true;
        } else if (kind == "pulse") {
            expect(5);
            int n = length(3);
            int high = integer(w[4], head.number, 1, n - 1, "pulse width");
            // Levels chosen so that the wave has no DC: a narrow pulse has a
            // tall high part and a shallow low part.
            double wide = std::max(high, n - high);
            for (int i = 0; i < n; ++i)
                put(i < high ? amp * (n - high) / wide : -amp * high / wide);
        } else if (kind == "saw") {
            expect(4);
            int n = length(3);
            for (int i = 0; i < n; ++i)
                put(amp * (2.0 * i / (n - 1) - 1.0));
        } else if (kind == "triangle") {
            expect(4);
            int n = length(3);
            for (int i = 0; i < n; ++i) {
                double phase = static_cast<double>(i) / n;
                double v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                put(amp * v);
            }
        } else if (kind == "sine") {
            expect(4);
            int n = length(3);
            for (int i = 0; i < n; ++i)
                put(amp * std::sin(2 * pi * i / n));
        } else if (kind == "mix") {
            expect(5);
            const Wave& a = score_.waves[lookup(waveNames_, w[3], head.number, "wave")];
            const Wave& b = score_.waves[lookup(waveNames_, w[4], head.number, "wave")];
            if (a.noise || b.noise || a.samples.size() != b.samples.size())
                fail(head.number, "mix needs two stored waves of the same length");
            for (std::size_t i = 0; i < a.samples.size(); ++i)
                put((a.samples[i] + b.samples[i]) / 2.0);
        } else if (kind == "samples") {
            for (std::size_t i = 3; i < w.size(); ++i)
                put(integer(w[i], head.number, -128, 127, "sample"));
            if (wave.samples.size() < 2 || wave.samples.size() % 2)
                fail(head.number, "a sample list needs an even number of samples");
        } else {
            fail(head.number, "unknown wave kind '" + kind + "'");
        }
        score_.waves.push_back(std::move(wave));
    }

    void instrument(const Statement& st)
    {
        const Line& head = st.lines.front();
        if (head.words.size() < 2)
            fail(head.number, "instrument needs a name");
        Instrument ins;
        ins.name = head.words[1];
        ins.line = head.number;
        newName(instrumentNames_, ins.name, static_cast<int>(score_.instruments.size()), head.number, "instrument");
        bool transposeGiven = false;
        bool releaseGiven = false;
        for (const Line& l : st.lines) {
            for (std::size_t i = (&l == &head) ? 2 : 0; i < l.words.size(); ++i) {
                const std::string& word = l.words[i];
                auto eq = word.find('=');
                if (eq == std::string::npos)
                    fail(l.number, "instrument setting '" + word + "' needs key=value");
                std::string key = word.substr(0, eq);
                std::string value = word.substr(eq + 1);
                if (key == "wave") {
                    ins.wave = lookup(waveNames_, value, l.number, "wave");
                } else if (key == "then") {
                    auto at = value.find('@');
                    if (at == std::string::npos)
                        fail(l.number, "then=WAVE@TICK");
                    ins.switchWave = lookup(waveNames_, value.substr(0, at), l.number, "wave");
                    ins.switchTick = integer(value.substr(at + 1), l.number, 1, 255, "switch tick");
                } else if (key == "env") {
                    auto v = list(value);
                    if (v.size() != 5)
                        fail(l.number, "env=peak,attack,decay,sustain,release");
                    ins.peak = volume(v[0], l.number, "peak");
                    ins.attack = volume(v[1], l.number, "attack");
                    ins.decay = volume(v[2], l.number, "decay");
                    ins.sustain = volume(v[3], l.number, "sustain");
                    ins.release = v[4] == "cut" ? 64 * 256 : volume(v[4], l.number, "release");
                    if (ins.sustain > ins.peak)
                        fail(l.number, "sustain is above the peak");
                    if (ins.release == 0)
                        fail(l.number, "release 0 would never end: give a step or 'cut'");
                    releaseGiven = true;
                } else if (key == "vibrato") {
                    auto v = list(value);
                    if (v.size() != 3)
                        fail(l.number, "vibrato=delay,speed,depth");
                    ins.vibratoDelay = integer(v[0], l.number, 0, 255, "vibrato delay");
                    ins.vibratoSpeed = integer(v[1], l.number, 0, 63, "vibrato speed");
                    ins.vibratoDepth = integer(v[2], l.number, 0, 32, "vibrato depth");
                } else if (key == "drop") {
                    ins.drop = integer(value, l.number, -128, 127, "drop");
                } else if (key == "glide") {
                    ins.glide = integer(value, l.number, 0, 255, "glide");
                } else if (key == "transpose") {
                    ins.transpose = integer(value, l.number, -48, 48, "transpose");
                    transposeGiven = true;
                } else if (key == "hit") {
                    if (value.size() != 1 || !std::isupper(static_cast<unsigned char>(value[0])))
                        fail(l.number, "hit is one capital letter");
                    ins.hit = value[0];
                } else if (key == "pitch") {
                    auto n = parseNote(value);
                    if (!n)
                        fail(l.number, "pitch '" + value + "' is not a note");
                    ins.hitNote = *n;
                } else {
                    fail(l.number, "unknown instrument setting '" + key + "'");
                }
            }
        }
        if (ins.wave < 0)
            fail(head.number, "instrument " + ins.name + " has no wave");
        if (!releaseGiven)
            fail(head.number, "instrument " + ins.name + " has no env");
        if ((ins.hit != 0) != (ins.hitNote >= 0))
            fail(head.number, "hit and pitch go together");
        if (ins.hit) {
            for (const Instrument& other : score_.instruments)
                if (other.hit == ins.hit)
                    fail(head.number, std::string("hit letter ") + ins.hit + " is already " + other.name + "'s");
        }
        // A cycle of 32 samples sounds the note's own pitch; 16 samples sound an
        // octave higher at the same period, 64 an octave lower.
        const Wave& w = score_.waves[ins.wave];
        if (!transposeGiven && !w.noise) {
            for (int n = 4, t = -36; n <= maxWaveBytes; n *= 2, t += 12)
                if (static_cast<int>(w.samples.size()) == n)
                    ins.transpose = t;
        }
        score_.instruments.push_back(ins);
    }

    void track(const Statement& st)
    {
        const Line& head = st.lines.front();
        if (head.words.size() < 2)
            fail(head.number, "track needs a name");
        Track track{head.words[1], {}, head.number};
        newName(trackNames_, track.name, static_cast<int>(score_.tracks.size()), head.number, "track");

        Row pending;
        bool havePending = false;
        bool haveInstrument = false;
        auto row = [&](Row::Kind kind, int note, int line) {
            pending.kind = kind;
            pending.note = note;
            pending.line = line;
            if ((kind == Row::Kind::note || kind == Row::Kind::glide) && !haveInstrument)
                fail(line, "note before any instrument in track " + track.name);
            track.rows.push_back(pending);
            pending = Row{};
            havePending = false;
        };
        for (const Line& l : st.lines) {
            for (std::size_t i = (&l == &head) ? 2 : 0; i < l.words.size(); ++i) {
                const std::string& t = l.words[i];
                if (t == "|")
                    continue;
                if (t == ".") {
                    row(Row::Kind::hold, 0, l.number);
                } else if (t == "^") {
                    row(Row::Kind::release, 0, l.number);
                } else if (t[0] == '@') {
                    pending.instrument = lookup(instrumentNames_, t.substr(1), l.number, "instrument");
                    haveInstrument = havePending = true;
                } else if (t.rfind("arp:", 0) == 0) {
                    std::string hex = t.substr(4);
                    if (hex.size() < 1 || hex.size() > 2 ||
                        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
                        fail(l.number, "arp:xy takes two hex digits");
                    pending.arpeggio = std::stoi(hex, nullptr, 16);
                    havePending = true;
                } else if (t.rfind("vol:", 0) == 0) {
                    pending.volume = integer(t.substr(4), l.number, 0, 64, "channel volume");
                    havePending = true;
                } else if (t[0] == '~') {
                    auto n = parseNote(t.substr(1));
                    if (!n)
                        fail(l.number, "'" + t + "' is not a glide to a note");
                    row(Row::Kind::glide, *n, l.number);
                } else if (auto n = parseNote(t)) {
                    row(Row::Kind::note, *n, l.number);
                } else if (t.size() == 1 && std::isupper(static_cast<unsigned char>(t[0]))) {
                    auto it = std::find_if(score_.instruments.begin(), score_.instruments.end(),
                                           [&](const Instrument& ins) { return ins.hit == t[0]; });
                    if (it == score_.instruments.end())
                        fail(l.number, "no instrument has hit letter " + t);
                    pending.instrument = static_cast<int>(it - score_.instruments.begin());
                    haveInstrument = true;
                    row(Row::Kind::note, it->hitNote, l.number);
                } else {
                    fail(l.number, "'" + t + "' is neither a note nor a command");
                }
            }
        }
        if (havePending)
            fail(st.lines.back().number, "commands after the last row of track " + track.name);
        if (static_cast<int>(track.rows.size()) != score_.rowsPerBar)
            fail(head.number, "track " + track.name + " has " + std::to_string(track.rows.size()) +
                                  " rows, a bar has " + std::to_string(score_.rowsPerBar));
        score_.tracks.push_back(std::move(track));
    }

    void section(const Statement& st)
    {
        const Line& head = st.lines.front();
        if (head.words.size() != 2)
            fail(head.number, "section takes a name; its bars follow on indented lines");
        Section section{head.words[1], {}, head.number};
        newName(sectionNames_, section.name, static_cast<int>(score_.sections.size()), head.number, "section");
        for (std::size_t i = 1; i < st.lines.size(); ++i) {
            const Line& l = st.lines[i];
            if (l.words.size() != channelCount)
                fail(l.number, "a bar names one track for each of the four channels");
            Bar bar;
            bar.line = l.number;
            for (int c = 0; c < channelCount; ++c) {
                const std::string& ref = l.words[c];
                if (ref == ".")
                    continue;
                auto sign = ref.find_first_of("+-");
                bar.tracks[c].track = lookup(trackNames_, ref.substr(0, sign), l.number, "track");
                if (sign != std::string::npos)
                    bar.tracks[c].transpose = integer(ref.substr(sign), l.number, -48, 48, "transpose");
            }
            section.bars.push_back(bar);
        }
        if (section.bars.empty())
            fail(head.number, "section " + section.name + " has no bars");
        score_.sections.push_back(std::move(section));
    }

    void order(const Statement& st)
    {
        const Line& head = st.lines.front();
        if (score_.orderLine)
            fail(head.number, "a second order");
        score_.orderLine = head.number;
        std::string all;
        for (const Line& l : st.lines)
            for (std::size_t i = (&l == &head) ? 1 : 0; i < l.words.size(); ++i)
                all += " " + l.words[i];
        std::string spaced;
        for (char c : all)
            spaced += (c == '[' || c == ']') ? std::string(" ") + c + " " : std::string(1, c);
        std::istringstream in(spaced);
        int open = -1;
        bool closed = false;
        for (std::string w; in >> w;) {
            if (closed)
                fail(head.number, "nothing may follow the loop's ']'");
            if (w == "[") {
                if (open >= 0)
                    fail(head.number, "one '[' only");
                open = static_cast<int>(score_.order.size());
            } else if (w == "]") {
                if (open < 0)
                    fail(head.number, "']' without '['");
                closed = true;
            } else {
                score_.order.push_back(lookup(sectionNames_, w, head.number, "section"));
            }
        }
        if (open >= 0 && !closed)
            fail(head.number, "'[' without ']'");
        score_.loopStart = open >= 0 ? open : 0;
        if (score_.loopStart >= static_cast<int>(score_.order.size()))
            fail(head.number, "the loop holds no section");
    }

    void finish()
    {
        if (!score_.orderLine)
            fail(statements_.empty() ? 1 : statements_.back().lines.back().number, "the score has no order");
    }

    std::string fileName_;
    std::vector<Statement> statements_;
    Score score_;
    std::map<std::string, int> waveNames_, instrumentNames_, trackNames_, sectionNames_;
};

}  // namespace

std::optional<int> parseNote(const std::string& text)
{
    if (text.size() != 3 || text[2] < '0' || text[2] > '7')
        return std::nullopt;
    for (int s = 0; s < 12; ++s)
        if (text.compare(0, 2, noteNames[s]) == 0)
            return (text[2] - '0') * 12 + s;
    return std::nullopt;
}

std::string noteName(int note)
{
    if (note < 0 || note >= noteCount)
        return "note " + std::to_string(note);
    return noteNames[note % 12] + std::to_string(note / 12);
}

Score parseScore(const std::string& text, const std::string& fileName) { return Parser(text, fileName).run(); }

}  // namespace tunegen
