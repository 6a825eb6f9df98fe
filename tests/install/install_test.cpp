// cmake --install puts the intro, the tools and the music library where
// other programs find them: the example of examples/ builds against the
// installed copy with pkg-config and with find_package, and renders the
// intro's tune exactly as sc68render does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "sc68/support/temp_dir.h"

namespace fs = std::filesystem;
using sc68test::readFile;

namespace {

const std::string work = ZR_INSTALL_WORK;  // the install test put everything under prefix/
const std::string prefix = work + "/prefix";
const std::string tune = ZR_SOURCE_DIR "/assets/tune.sc68";

// Runs a shell command, its output into `log`; true when it succeeded.
bool shell(const std::string& command, const std::string& log)
{
    return std::system(("(" + command + ") > '" + log + "' 2>&1").c_str()) == 0;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(prefix + "/include/api68.h")) << "install.IntoAScratchPrefix did not install";
    }

    // Configures and builds examples/ with these settings in `name`, runs
    // the example on the tune; "" when all went well, else what went wrong.
    static std::string buildAndRun(const std::string& name, const std::string& settings, const std::string& environment)
    {
        const std::string build = work + "/" + name;
        const std::string log = build + ".log";
        const std::string configure = environment + " " + ZR_CMAKE + " -S " + quoted(ZR_SOURCE_DIR "/examples") +
                                      " -B " + quoted(build) + " -DCMAKE_C_COMPILER=" + ZR_C_COMPILER +
                                      " -DCMAKE_CXX_COMPILER=" + ZR_CXX_COMPILER +
                                      " '-DCMAKE_C_FLAGS=" + ZR_EXAMPLE_FLAGS +
                                      "' '-DCMAKE_CXX_FLAGS=" + ZR_EXAMPLE_FLAGS + "' " + settings;
        if (!shell(configure + " && " + ZR_CMAKE + " --build " + quoted(build), log))
            return "the build failed:\n" + readFile(log);
        const std::string output = build + "/out.wav";
        const std::string run = "SC68_HOME=" + quoted(work + "/home") + " LD_LIBRARY_PATH=" + quoted(prefix + "/lib") +
                                " " + quoted(build + "/render_wav") + " " + quoted(tune) + " " + quoted(output) + " 2";
        if (!shell(run, build + "-run.log"))
            return "the example failed:\n" + readFile(build + "-run.log");
        if (readFile(build + "-run.log").find("api68 2.0.0") == std::string::npos)
            return "the example said: " + readFile(build + "-run.log");
        // What the library renders through sc68render, for the comparison.
        const std::string reference = build + "/reference.wav";
        if (!shell("SC68_HOME=" + quoted(work + "/home") + " " + quoted(ZR_BINARY_DIR "/bin/sc68render") + " " +
                       quoted(tune) + " -s 2 -o " + quoted(reference),
                   build + "-reference.log"))
            return "sc68render failed:\n" + readFile(build + "-reference.log");
        if (readFile(output) != readFile(reference))
            return "the example's WAV differs from sc68render's";
        return "";
    }

    static std::string neededLibraries(const std::string& binary)
    {
        const fs::path path(binary);
        const std::string log = work + "/needed-" + path.parent_path().filename().string() + "-" +
                                path.filename().string() + ".log";
        shell("readelf -d " + quoted(binary) + " | grep -E 'NEEDED|SONAME'", log);
        return readFile(log);
    }
};

TEST_F(Installed, EverythingIsInItsPlace)
{
    for (const char* file : {"bin/zr0113", "bin/sc68info", "bin/sc68render", "bin/sc68play", "include/api68.h",
                             "lib/libapi68.a", "lib/libapi68.so", "lib/libapi68.so.2", "lib/libapi68.so.2.0.0",
                             "lib/pkgconfig/api68.pc", "lib/cmake/api68/api68Config.cmake",
                             "lib/cmake/api68/api68ConfigVersion.cmake", "lib/cmake/api68/api68Targets.cmake"}) {
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    }
    EXPECT_NE(neededLibraries(prefix + "/lib/libapi68.so.2.0.0").find("Library soname: [libapi68.so.2]"),
              std::string::npos);
    const std::string log = work + "/version.log";
    ASSERT_TRUE(shell(quoted(prefix + "/bin/sc68info") + " --version", log)) << readFile(log);
    EXPECT_EQ(readFile(log), "sc68info (ZR0113) 2.0.0\n");

    // Only the api68_ functions are exported.
    ASSERT_TRUE(shell("nm -D --defined-only " + quoted(prefix + "/lib/libapi68.so") +
                          " | grep -v ' api68_' | grep -c ' T ' || true",
                      log));
    EXPECT_EQ(readFile(log), "0\n");
}

TEST_F(Installed, HeaderStandsAloneInC)
{
    const std::string source = work + "/header_alone.c";
    sc68test::writeFile(source, "#include <api68.h>\nint main(void) { return api68_version() > 0 ? 0 : 1; }\n");
    const std::string log = work + "/header_alone.log";
    EXPECT_TRUE(shell(std::string(ZR_C_COMPILER) + " -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only -I" +
                          quoted(prefix + "/include") + " " + quoted(source),
                      log))
        << readFile(log);
}

TEST_F(Installed, ExampleBuildsWithPkgConfigAndRendersTheTune)
{
    const std::string log = work + "/pkg-config.log";
    const std::string pkgConfig = "PKG_CONFIG_PATH=" + quoted(prefix + "/lib/pkgconfig") + " pkg-config";
    ASSERT_TRUE(shell(pkgConfig + " --modversion api68 && " + pkgConfig + " --cflags --libs api68", log))
        << readFile(log);
    std::istringstream answer(readFile(log));
    std::string version, include, libraries, library;
    answer >> version >> include >> libraries >> library;
    EXPECT_EQ(version, "2.0.0");
    EXPECT_EQ(include.substr(0, 2), "-I");
    EXPECT_EQ(libraries.substr(0, 2), "-L");
    EXPECT_EQ(fs::weakly_canonical(include.substr(2)), fs::canonical(prefix + "/include"));
    EXPECT_EQ(fs::weakly_canonical(libraries.substr(2)), fs::canonical(prefix + "/lib"));
    EXPECT_EQ(library, "-lapi68");

    EXPECT_EQ(buildAndRun("with-pkg-config", "-DAPI68_WITH_PKG_CONFIG=ON",
                          "PKG_CONFIG_PATH=" + quoted(prefix + "/lib/pkgconfig")),
              "");
    EXPECT_NE(neededLibraries(work + "/with-pkg-config/render_wav").find("[libapi68.so.2]"), std::string::npos);
}

TEST_F(Installed, ExampleBuildsWithFindPackageSharedAndStatic)
{
    EXPECT_EQ(buildAndRun("with-cmake", "-DCMAKE_PREFIX_PATH=" + quoted(prefix), ""), "");
    EXPECT_NE(neededLibraries(work + "/with-cmake/render_wav").find("[libapi68.so.2]"), std::string::npos);

    EXPECT_EQ(buildAndRun("with-cmake-static", "-DCMAKE_PREFIX_PATH=" + quoted(prefix) + " -DAPI68_STATIC=ON", ""), "");
    EXPECT_EQ(neededLibraries(work + "/with-cmake-static/render_wav").find("libapi68"), std::string::npos);
}

// Installed tools are stripped (as make install strips them) and come with
// their man pages, made from their --help.
TEST_F(Installed, ToolsAreStrippedWithTheirManPages)
{
    for (const std::string tool : {"sc68play", "sc68render", "sc68info", "sc68dump"}) {
        SCOPED_TRACE(tool);
        const std::string binary = prefix + "/bin/" + tool;
        ASSERT_TRUE(fs::exists(binary));
        const std::string log = work + "/sections-" + tool + ".log";
        ASSERT_TRUE(shell("readelf -S " + quoted(binary), log)) << readFile(log);
        EXPECT_EQ(readFile(log).find(".symtab"), std::string::npos) << "not stripped";
        EXPECT_EQ(readFile(log).find(".debug_info"), std::string::npos) << "not stripped";
#ifdef ZR_MAN_PAGES
        const std::string page = readFile(prefix + "/share/man/man1/" + tool + ".1");
        EXPECT_NE(page.find(".TH "), std::string::npos) << page;
        EXPECT_NE(page.find("\\-\\-help"), std::string::npos) << page;
        EXPECT_NE(page.find("2.0.0"), std::string::npos) << page;
#endif
    }
#ifdef ZR_MAN_PAGES
    const std::string log = work + "/man.log";
    ASSERT_TRUE(shell("man -l " + quoted(prefix + "/share/man/man1/sc68play.1") + " | col -b", log)) << readFile(log);
    EXPECT_NE(readFile(log).find("--repeat N"), std::string::npos) << readFile(log);
#endif
}

// The README's lines for building the example against an install, as
// written, with the install of the suite's scratch prefix standing for
// "make install PREFIX=$HOME/zr0113": the program runs without
// LD_LIBRARY_PATH and renders as sc68render does.
TEST_F(Installed, TheReadmesLinesBuildTheExampleAgainstTheInstall)
{
    if (std::string(ZR_EXAMPLE_FLAGS) != "")
        GTEST_SKIP() << "a sanitizer's build: the installed library needs its runtime";
    const std::string readme = readFile(ZR_SOURCE_DIR "/README.md");
    const std::size_t start = readme.find("### The library, installed\n");
    const std::size_t end = readme.find("\n## ", start);
    ASSERT_NE(start, std::string::npos);
    std::istringstream lines(readme.substr(start, end - start));
    std::string script = "set -e\n";
    bool inShell = false;
    int commands = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "```sh")
            inShell = true;
        else if (line.rfind("```", 0) == 0)
            inShell = false;
        else if (inShell && line.rfind("make install ", 0) != 0)
            script += line + "\n", ++commands;
    }
    ASSERT_GE(commands, 5);

    const std::string home = work + "/readme-home", folder = work + "/readme";
    fs::remove_all(home);
    fs::remove_all(folder);
    fs::create_directories(home);
    fs::create_directories(folder);
    fs::create_directory_symlink(prefix, home + "/zr0113");
    for (const char* name : {"examples", "assets"})
        fs::create_directory_symlink(ZR_SOURCE_DIR "/" + std::string(name), folder + "/" + name);
    sc68test::writeFile(folder + "/readme.sh", script);
    const std::string log = work + "/readme.log";
    ASSERT_TRUE(shell("cd " + quoted(folder) + " && unset LD_LIBRARY_PATH PKG_CONFIG_PATH && HOME=" + quoted(home) +
                          " SC68_HOME=" + quoted(work + "/home") + " bash readme.sh",
                      log))
        << script << readFile(log);

    const std::string reference = work + "/readme-reference.wav";
    ASSERT_TRUE(shell("SC68_HOME=" + quoted(work + "/home") + " " + quoted(ZR_BINARY_DIR "/bin/sc68render") + " " +
                          quoted(tune) + " -s 10 -o " + quoted(reference),
                      log))
        << readFile(log);
    EXPECT_EQ(readFile(folder + "/tune.wav").size(), readFile(reference).size());
    EXPECT_TRUE(readFile(folder + "/tune.wav") == readFile(reference)) << "the example's WAV differs from sc68render's";
}

}  // namespace
