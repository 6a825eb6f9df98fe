// The real program on the X display, photographed: the logo during the
// intro, the scene after it.
#include "support/x_session.h"

#include "sc68/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string program = ZR_BINARY_DIR "/bin/zr0113";

struct Rgb {
    int red, green, blue;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Photographs the window into `path` (PNG) and reads it back.
Picture photograph(const XWindowFound& window, const std::string& path)
{
    const std::string whole = path + ".root.png", plain = path + ".ppm";
    Picture picture;
    if (!takeScreenshot(whole))
        return picture;
    std::string crop = std::to_string(window.width) + "x" + std::to_string(window.height) + "+" +
                       std::to_string(window.x) + "+" + std::to_string(window.y);
    std::string command = "convert " + whole + " -crop " + crop + " +repage " + path + " && convert " + path +
                          " -depth 8 " + plain;
    if (std::system(command.c_str()) != 0)
        return picture;
    std::ifstream in(plain, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255)
        return Picture{};
    std::vector<unsigned char> bytes(std::size_t(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    std::remove(whole.c_str());
    std::remove(plain.c_str());
    return picture;
}

// The share of pixels in the rectangle for which `test` holds.
template <typename Test>
double shareOf(const Picture& picture, int left, int top, int width, int height, Test test)
{
    int count = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            count += test(picture.at(x, y)) ? 1 : 0;
    return double(count) / (width * height);
}

bool copper(const Rgb& c) { return c.red > 120 && c.red > c.blue + 60 && c.green > 40; }

}  // namespace

TEST(ProgramPictures, TheLogoFliesInThenTheSceneAppears)
{
    XSession x;
    ASSERT_TRUE(x.connected());
    sc68test::TempDir musicHome;  // the music library's configuration goes here
    ChildProcess child(program, {"SDL_AUDIODRIVER=dummy", "SC68_HOME=" + musicHome.str(), "SC68_DATA"},
                       ZR_BINARY_DIR "/e2e_pictures.log");
    ASSERT_TRUE(child.started());
    auto box = x.waitForWindow("QUARVELIN PRESENTS NEW STUFF", 10s);
    ASSERT_TRUE(box);
    sendKey(box->id, "Return");
    auto window = x.waitForWindow("ZR0113", 10s);
    ASSERT_TRUE(window);
    auto shown = std::chrono::steady_clock::now();

    std::this_thread::sleep_until(shown + 2s);
    Picture logo = photograph(*window, ZR_BINARY_DIR "/intro_logo.png");
    ASSERT_EQ(logo.width, 800);
    ASSERT_EQ(logo.height, 600);
    // Copper letters across the middle (the logo is at least 130 pixels wide
    // even at its starting distance), black all round.
    EXPECT_GT(shareOf(logo, 350, 292, 100, 16, copper), 0.2);
    EXPECT_EQ(shareOf(logo, 0, 0, 800, 100, [](const Rgb& c) { return c.red + c.green + c.blue > 6; }), 0.0);

    std::this_thread::sleep_until(shown + 8s);
    Picture scene = photograph(*window, ZR_BINARY_DIR "/scene.png");
    ASSERT_EQ(scene.width, 800);
    // The bands tint the whole view: the dark checker squares and the lighter
    // background between them show through in the bands' pinks and oranges,
    // and the opaque border lines cross it.
    auto borderLine = [](const Rgb& c) { return std::max({c.red, c.green, c.blue}) < 20; };
    auto darkSquare = [](const Rgb& c) {
        return c.red + c.green + c.blue < 150 && std::max({c.red, c.green, c.blue}) >= 20;
    };
    auto lighter = [](const Rgb& c) { return c.red + c.green + c.blue > 220; };
    auto tinted = [](const Rgb& c) { return c.red > 110 && c.red > c.blue + 40; };
    EXPECT_GT(shareOf(scene, 0, 0, 800, 600, borderLine), 0.005);
    EXPECT_GT(shareOf(scene, 0, 0, 800, 600, darkSquare), 0.1);
    EXPECT_GT(shareOf(scene, 0, 0, 800, 600, lighter), 0.1);
    EXPECT_GT(shareOf(scene, 0, 0, 800, 600, tinted), 0.1);

    sendKey(window->id, "Escape");
    EXPECT_EQ(child.waitForExit(5s), std::optional<int>(0));
}
