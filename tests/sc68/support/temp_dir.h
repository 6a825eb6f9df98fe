// A fresh directory under /tmp for one test, removed with what it holds, and
// the environment variables the library reads, set for the test's length.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sc68test {

struct TempDir {
    std::filesystem::path path;

    TempDir()
    {
        char pattern[] = "/tmp/sc68test.XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::string str() const { return path.string(); }
};

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points SC68_HOME (and HOME, SC68_DATA) somewhere for the test's length.
struct Environment {
    std::string saved[3];
    bool had[3] = {};
    static constexpr const char* names[3] = {"SC68_HOME", "HOME", "SC68_DATA"};

    Environment()
    {
        for (int i = 0; i < 3; ++i)
            if (const char* value = std::getenv(names[i])) {
                had[i] = true;
                saved[i] = value;
            }
    }
    ~Environment()
    {
        for (int i = 0; i < 3; ++i)
            had[i] ? ::setenv(names[i], saved[i].c_str(), 1) : ::unsetenv(names[i]);
    }
    static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    static void unset(const char* name) { ::unsetenv(name); }
};

}  // namespace sc68test
