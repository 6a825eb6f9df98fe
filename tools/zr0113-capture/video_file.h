// The capture as one video file, made by ffmpeg.
#pragma once
#include <string>

// The full name of the program on PATH, or "" when there is none.
std::string findProgram(const std::string& name);

// Has ffmpeg mux the numbered PNG frames (`framePattern`, printf style) at
// `fps` and the WAV file into an H.264 + AAC MP4 file: every frame the
// pattern finds and all of the sound. True when ffmpeg succeeded; its own
// messages go to standard error.
bool muxMp4(const std::string& ffmpeg, const std::string& framePattern, int fps, const std::string& wavPath,
            const std::string& mp4Path);
