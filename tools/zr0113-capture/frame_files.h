// The capture's frames as files: DIR/frame00000.png, DIR/frame00001.png, ...,
// the names ffmpeg's "frame%05d.png" reads back in order.
#pragma once
#include <string>

// "DIR/frame00042.png" for frame 42.
std::string framePath(const std::string& directory, int frame);

// Removes the frames an earlier capture left in `directory`: every file whose
// name is one framePath gives, and nothing else. Returns how many went, or -1
// with `problem` set when one could not be removed or the directory read.
int removeEarlierFrames(const std::string& directory, std::string& problem);
