// Shared by the loader's tests: errors collected from the library's list and
// the disk under test released at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/error68.h"
#include "file/file68.h"
#include "sc68_builder.h"

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { sc68::clearErrors(); }
    void TearDown() override { sc68::SC68file_release(loaded); }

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

    static std::string failed(const std::string& name, const std::string& reason)
    {
        return "SC68file_load(" + name + ") : Failed (" + reason + ")";
    }

    static std::string tempPath(const std::string& leaf) { return ::testing::TempDir() + "file68_" + leaf; }

    static std::string sourcePath(const std::string& relative) { return std::string(ZR_SOURCE_DIR) + "/" + relative; }

    sc68::disk* loaded = nullptr;
};
