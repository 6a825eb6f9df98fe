// sc68info FILE: loads an SC68 (or gzip, ICE!, SNDH) file and prints the disk
// and each of its musics, one "key: value" per line. On failure prints the
// library's error messages on standard error and exits with status 1.
#include <cstdio>

#include "core/error68.h"
#include "file/file68.h"

namespace {

const char* shown(const char* text) { return text ? text : ""; }

void printDisk(const sc68::disk& loaded)
{
    std::printf("disk.name: %s\n", shown(loaded.name));
    std::printf("disk.default_music: %d\n", loaded.default_music);
    std::printf("disk.music_count: %d\n", loaded.music_count);
    std::printf("disk.length_ms: %u\n", loaded.length_ms);
    std::printf("disk.hardware: %u\n", loaded.hardware);
    for (int i = 0; i < loaded.music_count; ++i) {
        const sc68::music& track = loaded.musics[i];
        std::printf("music[%d].name: %s\n", i, shown(track.name));
        std::printf("music[%d].author: %s\n", i, shown(track.author));
        std::printf("music[%d].composer: %s\n", i, shown(track.composer));
        std::printf("music[%d].replay: %s\n", i, shown(track.replay));
        std::printf("music[%d].d0: %u\n", i, track.d0);
        std::printf("music[%d].load_address: %u\n", i, track.load_address);
        std::printf("music[%d].frequency: %u\n", i, track.frequency);
        std::printf("music[%d].start_ms: %u\n", i, track.start_ms);
        std::printf("music[%d].length_ms: %u\n", i, track.length_ms);
        std::printf("music[%d].frames: %u\n", i, track.frames);
        std::printf("music[%d].hardware: %u\n", i, track.hardware);
        std::printf("music[%d].data_size: %u\n", i, track.data_size);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sc68info FILE\n");
        return 1;
    }
    sc68::disk* loaded = sc68::SC68file_load(argv[1]);
    if (!loaded) {
        char message[sc68::errorMessageLimit];
        while (sc68::takeError(message))
            std::fprintf(stderr, "%s\n", message);
        return 1;
    }
    printDisk(*loaded);
    sc68::SC68file_release(loaded);
    return 0;
}
