// The three ways sc68info shows a loaded file: readable text for a person,
// one JSON object for scripts, and the "key: value" lines of earlier versions.
#pragma once
#include <cstdio>
#include <vector>

#include "api68.h"

// What the library tells about a loaded file: every track's record.
struct FileInfo {  // valid while the file is loaded: the texts point into it
    const char* path;
    std::vector<api68_music_info_t> tracks;  // track 1 first
    unsigned rate = 0;                       // the output rate their length_frames count in
};

void printText(const FileInfo& file, std::FILE* out);
void printJson(const FileInfo& file, std::FILE* out);  // one line
void printKeys(const FileInfo& file, std::FILE* out);
