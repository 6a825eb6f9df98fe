/* render_wav: renders a track of a music file (SC68, SNDH, gzip or ICE!
 * packed) into a WAV file of 16-bit stereo PCM, through the music library's
 * public interface alone.
 *
 *   render_wav FILE OUT.wav [SECONDS]
 *
 * The track is the one loading picks; it plays to its end (three minutes of
 * a track that plays for ever), or for SECONDS, and at most what a WAV file
 * holds.
 * Exit status 0, or 1 with the library's reason on standard error.
 */
#include <api68.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { blockFrames = 4096, headerBytes = 44, bytesAFrame = 4, endlessSeconds = 180 };

/* The most frames a WAV file holds: its sizes are 32-bit. */
static const unsigned long wavFramesMax = (0xFFFFFFFFUL - (headerBytes - 8)) / bytesAFrame;

static void put16(unsigned char* at, unsigned value)
{
    at[0] = (unsigned char)(value & 0xFF);
    at[1] = (unsigned char)(value >> 8 & 0xFF);
}

static void put32(unsigned char* at, unsigned long value)
{
    put16(at, (unsigned)(value & 0xFFFF));
    put16(at + 2, (unsigned)(value >> 16 & 0xFFFF));
}

/* The RIFF/WAVE header of `frames` frames of 16-bit stereo PCM at `rate` Hz. */
static int writeHeader(FILE* out, unsigned rate, unsigned long frames)
{
    unsigned char header[headerBytes];
    memcpy(header, "RIFF", 4);
    put32(header + 4, 36 + frames * bytesAFrame);
    memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1); /* PCM */
    put16(header + 22, 2); /* channels */
    put32(header + 24, rate);
    put32(header + 28, (unsigned long)rate * bytesAFrame);
    put16(header + 32, bytesAFrame);
    put16(header + 34, 16);
    memcpy(header + 36, "data", 4);
    put32(header + 40, frames * bytesAFrame);
    return fwrite(header, 1, headerBytes, out) == headerBytes;
}

static int failure(api68_t* api, const char* what)
{
    const char* reason;
    fprintf(stderr, "render_wav: %s\n", what);
    while ((reason = api68_error(api)) != NULL)
        fprintf(stderr, "  %s\n", reason);
    api68_shutdown(api);
    return 1;
}

int main(int argc, char** argv)
{
    api68_setup setup;
    api68_t* api;
    api68_music_info_t info;
    short samples[2 * blockFrames];
    unsigned char bytes[bytesAFrame * blockFrames];
    unsigned long wanted, rendered = 0;
    int started = 0, i;
    FILE* out;

    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: render_wav FILE OUT.wav [SECONDS]\n");
        return 2;
    }
    memset(&setup, 0, sizeof setup);
    api = api68_init(&setup);
    if (!api)
        return failure(NULL, "the library does not start");
    if (api68_load_path(api, argv[1]) != 0)
        return failure(api, "cannot load the file");
    if (api68_music_info(api, &info, 0) != 0)
        return failure(api, "no track");
    if (argc == 4) {
        double frames = atof(argv[3]) * setup.sampling_rate;
        wanted = frames <= 0 ? 0 : frames < (double)wavFramesMax ? (unsigned long)frames : wavFramesMax;
    } else if (info.endless) {
        wanted = endlessSeconds * (unsigned long)setup.sampling_rate;
    } else {
        wanted = info.length_frames < wavFramesMax ? (unsigned long)info.length_frames : wavFramesMax;
    }
    printf("track %d of %d, %u Hz replay, %u Hz output, api68 %s\n", info.track, info.tracks, info.frequency,
           setup.sampling_rate, api68_version_text());

    out = fopen(argv[2], "wb");
    if (!out)
        return failure(api, "cannot create the output file");
    if (!writeHeader(out, setup.sampling_rate, 0)) {
        fclose(out);
        return failure(api, "cannot write the output file");
    }
    while (rendered < wanted) {
        int frames = wanted - rendered < blockFrames ? (int)(wanted - rendered) : blockFrames;
        int written = 0;
        int status = api68_render_counted(api, samples, frames, &written);
        if (status == -1 && !started)
            return failure(api, "the track cannot be played");
        /* The frames in the host's order, written little-endian. */
        for (i = 0; i < 2 * written; ++i)
            put16(bytes + 2 * i, (unsigned)(unsigned short)samples[i]);
        if (fwrite(bytes, bytesAFrame, (size_t)written, out) != (size_t)written)
            return failure(api, "cannot write the output file");
        rendered += (unsigned long)written;
        if (status == -1 || (status & API68_END))
            break; /* the track's end (and the next one would not start) */
        if (status & API68_CHANGE) {
            if (started)
                break;
            started = 1;
        }
    }
    if (fseek(out, 0, SEEK_SET) != 0 || !writeHeader(out, setup.sampling_rate, rendered) || fclose(out) != 0)
        return failure(api, "cannot write the output file");
    api68_shutdown(api);
    return 0;
}
