// The reason a load failed, as it appears in "SC68file_load(%s) : Failed (%s)".
#pragma once
#include <cstdio>

namespace sc68 {

struct LoadReason {
    char text[32] = "";

    void set(const char* reason) { std::snprintf(text, sizeof text, "%s", reason); }
    bool empty() const { return text[0] == '\0'; }
};

}  // namespace sc68
