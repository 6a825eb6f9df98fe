// Shared by the loader's tests: errors collected from the library's list and
// the disk under test released at the end; files read and written whole.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error68.h"
#include "file/file68.h"
#include "sc68/support/sc68_file.h"

using sc68test::Bytes;
using sc68test::bytesOf;
using sc68test::littleEndian;
using sc68test::Sc68Builder;
using sc68test::sc68IdText;

// Reads the file as raw bytes through an istreambuf_iterator range, so nothing is skipped or
// translated; a path that cannot be opened throws instead of giving an empty result, which an
// empty file would also give.
inline Bytes readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file and writes the bytes as they are; the tests learn of any trouble
// only when they load it back.
inline void writeWholeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class LoaderTest : public ::testing::Test {
protected:
    // Clearing the library's list first means errors() reports only what this test's loads added.
    void SetUp() override { sc68::clearErrors(); }
    void TearDown() override { sc68::SC68file_release(loaded); }

    // The previous disk is released before each load, so the fixture owns at most one disk and a
    // pointer from an earlier load must not be used after the next one.
    sc68::disk* loadMemory(const Bytes& bytes)
    {
        sc68::SC68file_release(loaded);
        loaded = sc68::SC68file_load(bytes.data(), bytes.size());
        return loaded;
    }

    sc68::disk* loadPath(const std::string& path)
    {
        sc68::SC68file_release(loaded);
        loaded = sc68::SC68file_load(path.c_str());
        return loaded;
    }

    // Drains the library's list oldest first, so a second call returns only the errors raised
    // since the first.
    static std::vector<std::string> errors()
    {
        std::vector<std::string> messages;
        char message[sc68::errorMessageLimit];
        while (sc68::takeError(message))
            messages.emplace_back(message);
        return messages;
    }

    static std::string memoryName(const Bytes& bytes)
    {
        char name[64];
        std::snprintf(name, sizeof name, "mem://%p:%p", static_cast<const void*>(bytes.data()),
                      static_cast<const void*>(bytes.data() + bytes.size()));
        return name;
    }

    // The last message a failed load adds, after the one that gives the cause.
    static std::string failed(const std::string& name, const std::string& reason)
    {
        return "SC68file_load(" + name + ") : Failed (" + reason + ")";
    }

    static std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + "file68_" + leaf; }

    static std::string sourcePath(const std::string& relative) { return std::string(ZR_SOURCE_DIR) + "/" + relative; }

    sc68::disk* loaded = nullptr;
};
