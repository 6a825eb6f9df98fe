// Rebuilding the tune from assets/tune/ gives the committed file, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<char> readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TuneRebuild, MatchesTheCommittedFile)
{
    if (std::string(ZR_M68K_PREFIX).empty())
        GTEST_SKIP() << "m68k binutils not found when configuring: the tune cannot be rebuilt";
    const std::filesystem::path work = std::filesystem::path(ZR_BINARY_DIR) / "tests" / "tune_rebuild";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const auto out = work / "tune.sc68";
    const std::string command = std::string("'") + TUNEGEN_PATH + "' --source '" + ZR_SOURCE_DIR +
                                "/assets/tune' --work '" + work.string() + "' --out '" + out.string() +
                                "' --toolchain '" + ZR_M68K_PREFIX + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto rebuilt = readAll(out);
    const auto committed = readAll(std::filesystem::path(ZR_SOURCE_DIR) / "assets" / "tune.sc68");
    ASSERT_EQ(rebuilt.size(), committed.size());
    for (std::size_t i = 0; i < committed.size(); ++i)
        ASSERT_EQ(rebuilt[i], committed[i])
            << "first difference at byte " << i << " (run the tune-update target after changing assets/tune/)";
}

}  // namespace
