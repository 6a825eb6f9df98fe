// zr-make-logo SOURCE OUT.bmp
// Renders the logo source (letter shapes on a grid of cells, see letters.txt)
// into the 800 x 166 24-bit bitmap the intro embeds: bevelled letters with a
// copper-chrome gradient, a dark outline and a drop shadow on black. The same
// source always gives the same file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int imageWidth = 800;
constexpr int imageHeight = 166;
constexpr int supersampling = 4;  // samples per pixel along each axis

struct Colour {
    float red, green, blue;
};

Colour operator*(Colour c, float k) { return {c.red * k, c.green * k, c.blue * k}; }
Colour operator+(Colour a, Colour b) { return {a.red + b.red, a.green + b.green, a.blue + b.blue}; }
Colour mix(Colour a, Colour b, float t) { return a * (1.0f - t) + b * t; }

// Copper chrome from the top of the letters (0) to their foot (1): a pale sky
// over a dark horizon just above the middle, a bright copper ground below it.
struct GradientStop {
    float at;
    Colour colour;
};
constexpr std::array copperChrome{
    GradientStop{0.00f, {1.00f, 0.98f, 0.88f}}, GradientStop{0.18f, {1.00f, 0.84f, 0.52f}},
    GradientStop{0.42f, {0.80f, 0.42f, 0.14f}}, GradientStop{0.50f, {0.34f, 0.11f, 0.03f}},
    GradientStop{0.53f, {0.22f, 0.06f, 0.02f}}, GradientStop{0.56f, {1.00f, 0.80f, 0.42f}},
    GradientStop{0.78f, {0.90f, 0.48f, 0.16f}}, GradientStop{1.00f, {0.46f, 0.16f, 0.06f}},
};
constexpr Colour outlineColour{0.04f, 0.02f, 0.07f};
constexpr Colour shadowColour{0.20f, 0.12f, 0.30f};
constexpr Colour glintColour{1.0f, 1.0f, 0.94f};

// The light comes from the upper left and a little in front (y grows downwards).
constexpr float lightX = -0.55f, lightY = -0.70f, lightZ = 0.80f;

struct Sparkle {
    float x, y, radius;
};

struct LogoSource {
    int cellWidth = 0, cellHeight = 0, gap = 0;
    float slant = 0, bevel = 0, outline = 0, shadowX = 0, shadowY = 0;
    std::vector<Sparkle> sparkles;
    std::string word;
    std::map<char, std::vector<std::string>> letters;
};

struct SourceError {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw SourceError{message}; }

bool knownCell(char c) { return std::string("#.F7LJv^").find(c) != std::string::npos; }

LogoSource readSource(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    LogoSource source;
    std::string line;
    int number = 0;
    char open = 0;  // the letter being read, if any
    auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (open) {
            if (line == "end") {
                open = 0;
                continue;
            }
            for (char c : line)
                if (!knownCell(c))
                    fail(where() + "unknown cell '" + std::string(1, c) + "'");
            std::vector<std::string>& rows = source.letters[open];
            if (!rows.empty() && rows.front().size() != line.size())
                fail(where() + "rows of letter " + std::string(1, open) + " differ in width");
            if (line.empty())
                fail(where() + "empty row in letter " + std::string(1, open));
            rows.push_back(line);
            continue;
        }
        std::istringstream fields(line);
        std::string key;
        if (!(fields >> key) || key[0] == '#')
            continue;
        bool ok = true;
        if (key == "cell")
            ok = bool(fields >> source.cellWidth >> source.cellHeight) && source.cellWidth > 0 && source.cellHeight > 0;
        else if (key == "gap")
            ok = bool(fields >> source.gap) && source.gap >= 0;
        else if (key == "slant")
            ok = bool(fields >> source.slant);
        else if (key == "bevel")
            ok = bool(fields >> source.bevel) && source.bevel > 0;
        else if (key == "outline")
            ok = bool(fields >> source.outline) && source.outline >= 0;
        else if (key == "shadow")
            ok = bool(fields >> source.shadowX >> source.shadowY);
        else if (key == "sparkle") {
            Sparkle s{};
            ok = bool(fields >> s.x >> s.y >> s.radius) && s.radius > 0;
            source.sparkles.push_back(s);
        } else if (key == "word")
            ok = bool(fields >> source.word);
        else if (key == "letter") {
            std::string name;
            ok = bool(fields >> name) && name.size() == 1;
            if (ok && source.letters.count(name[0]))
                fail(where() + "letter " + name + " defined twice");
            open = ok ? name[0] : 0;
        } else
            fail(where() + "unknown setting '" + key + "'");
        if (!ok)
            fail(where() + "bad values for '" + key + "'");
    }
    if (open)
        fail(path + ": letter " + std::string(1, open) + " has no end");
    if (source.cellWidth == 0 || source.word.empty())
        fail(path + ": needs a cell size and a word");
    return source;
}

// The word laid out as one grid of cells, letters side by side with the gaps.
std::vector<std::string> layOutWord(const LogoSource& source)
{
    std::vector<std::string> grid;
    for (char c : source.word) {
        auto letter = source.letters.find(c);
        if (letter == source.letters.end())
            fail(std::string("letter ") + c + " of the word is not defined");
        const std::vector<std::string>& rows = letter->second;
        if (grid.empty())
            grid.assign(rows.size(), "");
        else if (rows.size() != grid.size())
            fail(std::string("letter ") + c + " has a different number of rows");
        else
            for (std::string& row : grid)
                row.append(std::size_t(source.gap), '.');
        for (std::size_t r = 0; r < rows.size(); ++r)
            grid[r] += rows[r];
    }
    return grid;
}

// Whether the point (u, v) of a cell, both in [0, 1) with v downwards, is filled.
bool cellCovers(char cell, float u, float v)
{
    switch (cell) {
    case '#': return true;
    case 'F': return u + v < 1.0f;
    case '7': return v < u;
    case 'L': return u < v;
    case 'J': return u + v > 1.0f;
    case 'v': return u < v || u + v > 1.0f;
    case '^': return u + v < 1.0f || v < u;
    default: return false;
    }
}

// Squared Euclidean distance from every sample to the nearest sample where
// `target` holds (Felzenszwalb and Huttenlocher's lower envelope of parabolas,
// once down the columns and once along the rows).
void squaredDistancePass(std::vector<double>& f)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::size_t n = f.size();
    std::vector<double> out(n), bounds(n + 1);
    std::vector<std::size_t> parabolas(n);
    std::size_t k = 0;
    bounds[0] = -infinity;
    bounds[1] = infinity;
    for (std::size_t q = 1; q < n; ++q) {
        double s;
        while (true) {
            std::size_t p = parabolas[k];
            double dq = double(q), dp = double(p);
            s = ((f[q] + dq * dq) - (f[p] + dp * dp)) / (2.0 * (dq - dp));
            if (s > bounds[k])
                break;
            --k;
        }
        ++k;
        parabolas[k] = q;
        bounds[k] = s;
        bounds[k + 1] = infinity;
    }
    k = 0;
    for (std::size_t q = 0; q < n; ++q) {
        while (bounds[k + 1] < double(q))
            ++k;
        double d = double(q) - double(parabolas[k]);
        out[q] = d * d + f[parabolas[k]];
    }
    f = out;
}

std::vector<float> squaredDistanceTo(const std::vector<uint8_t>& target, int width, int height)
{
    constexpr double far = 1e12;  // beyond any real squared distance, exact in sums
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    std::vector<double> field(target.size()), line;
    for (std::size_t i = 0; i < target.size(); ++i)
        field[i] = target[i] ? 0.0 : far;
    for (std::size_t x = 0; x < w; ++x) {
        line.resize(h);
        for (std::size_t y = 0; y < h; ++y)
            line[y] = field[y * w + x];
        squaredDistancePass(line);
        for (std::size_t y = 0; y < h; ++y)
            field[y * w + x] = line[y];
    }
    std::vector<float> result(field.size());
    for (std::size_t y = 0; y < h; ++y) {
        line.assign(field.begin() + std::ptrdiff_t(y * w), field.begin() + std::ptrdiff_t((y + 1) * w));
        squaredDistancePass(line);
        for (std::size_t x = 0; x < w; ++x)
            result[y * w + x] = float(line[x]);
    }
    return result;
}

Colour gradientAt(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    for (std::size_t i = 1; i < copperChrome.size(); ++i)
        if (t <= copperChrome[i].at) {
            const GradientStop& a = copperChrome[i - 1];
            const GradientStop& b = copperChrome[i];
            return mix(a.colour, b.colour, (t - a.at) / (b.at - a.at));
        }
    return copperChrome.back().colour;
}

struct Image {
    std::vector<Colour> pixels = std::vector<Colour>(std::size_t(imageWidth) * imageHeight);
    Colour& at(int x, int y) { return pixels[std::size_t(y) * imageWidth + std::size_t(x)]; }
};

Image render(const LogoSource& source)
{
    const std::vector<std::string> grid = layOutWord(source);
    const int rows = int(grid.size());
    const int columns = int(grid.front().size());
    const float letterHeight = float(rows * source.cellHeight);
    const float lean = source.slant * letterHeight;
    const float inkWidth = float(columns * source.cellWidth) + std::abs(lean) + 2 * source.outline +
                           std::abs(source.shadowX);
    const float inkHeight = letterHeight + 2 * source.outline + std::abs(source.shadowY);
    if (inkWidth > imageWidth || inkHeight > imageHeight)
        fail("the word does not fit into " + std::to_string(imageWidth) + " x " + std::to_string(imageHeight) +
             " pixels");
    // Centre the letters with their outline and shadow.
    const float left = (imageWidth - inkWidth) / 2 + source.outline + std::max(0.0f, -source.shadowX) +
                       std::max(0.0f, -lean);
    const float top = std::floor((imageHeight - inkHeight) / 2) + source.outline + std::max(0.0f, -source.shadowY);

    const int width = imageWidth * supersampling;
    const int height = imageHeight * supersampling;
    const float step = 1.0f / supersampling;
    std::vector<uint8_t> inside(std::size_t(width) * height), outside(inside.size());
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            float y = (float(sy) + 0.5f) * step - top;
            float x = (float(sx) + 0.5f) * step - left - source.slant * (letterHeight - y);
            bool filled = false;
            if (x >= 0 && y >= 0) {
                int column = int(x / float(source.cellWidth));
                int row = int(y / float(source.cellHeight));
                if (column < columns && row < rows) {
                    float u = x / float(source.cellWidth) - float(column);
                    float v = y / float(source.cellHeight) - float(row);
                    filled = cellCovers(grid[std::size_t(row)][std::size_t(column)], u, v);
                }
            }
            std::size_t i = std::size_t(sy) * width + std::size_t(sx);
            inside[i] = filled;
            outside[i] = !filled;
        }
    // Distances in pixels: to the letters from outside, to the edge from inside.
    std::vector<float> toLetters = squaredDistanceTo(inside, width, height);
    std::vector<float> toEdge = squaredDistanceTo(outside, width, height);
    for (float& d : toLetters)
        d = std::sqrt(d) * step;
    for (float& d : toEdge)
        d = std::sqrt(d) * step;

    auto sampleIndex = [&](int sx, int sy) {
        return std::size_t(std::clamp(sy, 0, height - 1)) * width + std::size_t(std::clamp(sx, 0, width - 1));
    };
    auto inOutline = [&](int sx, int sy) { return toLetters[sampleIndex(sx, sy)] <= source.outline; };

    const float lightLength = std::sqrt(lightX * lightX + lightY * lightY + lightZ * lightZ);
    const float lx = lightX / lightLength, ly = lightY / lightLength, lz = lightZ / lightLength;
    // Half-way between the light and the viewer, for the highlights.
    const float hLength = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
    const float hx = lx / hLength, hy = ly / hLength, hz = (lz + 1) / hLength;

    auto shade = [&](int sx, int sy) -> Colour {
        std::size_t i = sampleIndex(sx, sy);
        if (!inside[i]) {
            if (toLetters[i] <= source.outline)
                return outlineColour;
            int shadowSx = sx - int(std::lround(source.shadowX * supersampling));
            int shadowSy = sy - int(std::lround(source.shadowY * supersampling));
            return inOutline(shadowSx, shadowSy) ? shadowColour : Colour{0, 0, 0};
        }
        float y = (float(sy) + 0.5f) * step - top;
        Colour base = gradientAt(y / letterHeight);
        float depth = toEdge[i];
        if (depth >= source.bevel)
            return base;
        // On the bevel: a 45-degree slope facing away from the letter's middle.
        float gx = toEdge[sampleIndex(sx + 1, sy)] - toEdge[sampleIndex(sx - 1, sy)];
        float gy = toEdge[sampleIndex(sx, sy + 1)] - toEdge[sampleIndex(sx, sy - 1)];
        float g = std::sqrt(gx * gx + gy * gy);
        if (g == 0)
            return base;
        float nx = -gx / g, ny = -gy / g;
        float n = std::sqrt(2.0f);
        float diffuse = std::max(0.0f, (nx * lx + ny * ly + lz) / n);
        float specular = std::pow(std::max(0.0f, (nx * hx + ny * hy + hz) / n), 40.0f);
        // Relative to the flat face: slopes turned to the light shine, the others darken.
        Colour lit = base * (0.25f + 1.1f * diffuse / lz);
        return lit + glintColour * (0.9f * specular);
    };

    Image image;
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            Colour sum{0, 0, 0};
            for (int j = 0; j < supersampling; ++j)
                for (int k = 0; k < supersampling; ++k)
                    sum = sum + shade(x * supersampling + k, y * supersampling + j);
            image.at(x, y) = sum * (1.0f / (supersampling * supersampling));
        }

    // Star glints: a bright core with four thin rays.
    for (const Sparkle& s : source.sparkles)
        for (int y = 0; y < imageHeight; ++y)
            for (int x = 0; x < imageWidth; ++x) {
                float dx = std::abs(float(x) + 0.5f - s.x), dy = std::abs(float(y) + 0.5f - s.y);
                float rayH = std::max(0.0f, 1.0f - dx / s.radius) * std::exp(-dy * 1.1f);
                float rayV = std::max(0.0f, 1.0f - dy / s.radius) * std::exp(-dx * 1.1f);
                float core = std::exp(-(dx * dx + dy * dy) / (0.06f * s.radius * s.radius));
                float glow = std::min(1.0f, rayH * rayH + rayV * rayV + core);
                image.at(x, y) = mix(image.at(x, y), glintColour, glow);
            }
    return image;
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

uint8_t toByte(float value) { return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

// A complete 24-bit bitmap file: 54 bytes of headers, then the rows bottom
// first, blue, green, red per pixel (800 pixels make 2400 bytes, no padding).
std::vector<uint8_t> encodeBitmap(Image& image)
{
    constexpr uint32_t headerSize = 54;
    constexpr uint32_t pixelBytes = imageWidth * imageHeight * 3;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, headerSize + pixelBytes);
    put32(out, 0);
    put32(out, headerSize);
    put32(out, 40);
    put32(out, imageWidth);
    put32(out, imageHeight);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixelBytes);
    put32(out, 3780);
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    for (int y = imageHeight - 1; y >= 0; --y)
        for (int x = 0; x < imageWidth; ++x) {
            const Colour& c = image.at(x, y);
            out.push_back(toByte(c.blue));
            out.push_back(toByte(c.green));
            out.push_back(toByte(c.red));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zr-make-logo SOURCE OUT.bmp\n");
        return 2;
    }
    std::vector<uint8_t> bitmap;
    try {
        Image image = render(readSource(argv[1]));
        bitmap = encodeBitmap(image);
    } catch (const SourceError& error) {
        std::fprintf(stderr, "zr-make-logo: %s\n", error.message.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    bool written = std::fwrite(bitmap.data(), 1, bitmap.size(), out) == bitmap.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
