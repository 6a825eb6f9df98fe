/* api68: the music library's public interface.
 *
 * The library plays Atari ST / STE and Amiga music files (SC68, SNDH) by
 * running their 68000 code against emulated sound chips, and renders 16-bit
 * stereo frames. One instance per process.
 *
 * A frame is 32 bits: the left then the right sample, each a signed 16-bit
 * value in the host's byte order (the layout of 16-bit stereo PCM).
 */
#ifndef API68_H
#define API68_H

#ifdef __cplusplus
extern "C" {
#endif

#include <stdarg.h>

typedef struct api68_s api68_t; /* an instance */

typedef void* (*api68_alloc_t)(unsigned int size);
typedef void (*api68_free_t)(void* block);
typedef int (*api68_debug_t)(void* cookie, const char* format, va_list arguments);

/* What api68_init is given. Zero-filled fields take the library's defaults. */
typedef struct api68_setup_s {
    unsigned int sampling_rate;   /* Hz; 0 for the configured rate. On return, the rate in effect. */
    api68_alloc_t alloc_handler;  /* memory for the library (malloc when none) */
    api68_free_t free_handler;    /* its release (free when none) */
    const char* user_path;        /* user directory; none: $SC68_HOME, else (Windows) %APPDATA%\sc68, else $HOME/.sc68 */
    const char* shared_path;      /* shared directory; none: $SC68_DATA, else none */
    api68_debug_t debug_handler;  /* receives debug messages; may be none */
    void* debug_cookie;           /* first argument of every debug_handler call */
} api68_setup;

/* Status flags of api68_render (any value but -1). */
enum {
    API68_IDLE = 0x01,    /* nothing is playing */
    API68_CHANGE = 0x04,  /* a pending track request was applied: a track started or playing stopped */
    API68_END = 0x10,     /* the current track reached its end during the call */
    API68_STOPPED = 0x20, /* playing was stopped (comes with API68_CHANGE: 0x24) */
    API68_ERROR = -1
};

/* Create the instance; none when one already exists or on failure. Reads the
 * configuration file "config.txt" from the user directory. */
api68_t* api68_init(api68_setup* setup);

/* Write the configuration back and release the instance. */
void api68_shutdown(api68_t* instance);

/* Load a disk from memory (exactly `size` bytes) or from a named file (gzip
 * accepted). 0 on success; non-zero on failure, also when a disk is already
 * loaded. Loading requests the configured track ("force_track"). */
int api68_load_buffer(api68_t* instance, const void* buffer, int size);
int api68_load_path(api68_t* instance, const char* path);

/* Release the loaded disk: playing stops and a pending request is dropped,
 * so that another disk may be loaded. 0, or -1 when no disk is loaded. */
int api68_unload(api68_t* instance);

/* Request track `track` (from 1; 0: the disk's default track), started by the
 * next render call. 0, or -1 when it is out of range ("track [%d] out of
 * range [%d]") or no disk is loaded. With -1 as `track` nothing is requested
 * and the result is the track playing or requested (0: none). */
int api68_play(api68_t* instance, int track);

/* Write up to `frames` frames into `buffer`. Returns -1 on failure (no
 * instance, a negative count, no buffer, no disk, a track that cannot be
 * started), else status flags. A pending request is applied before each run
 * of frames; when one is applied while frames are still to be written the
 * call returns at once with API68_CHANGE (or API68_CHANGE | API68_STOPPED),
 * writing nothing more. When a track ends (API68_END) the next one is
 * requested, or a stop after the last. With nothing playing and nothing
 * requested the frames are silence and the status is API68_IDLE. */
int api68_render(api68_t* instance, void* buffer, int frames);

/* The same, telling how many frames were written into `*written` (may be
 * none), so that a caller rendering blocks knows where a track ended. */
int api68_render_counted(api68_t* instance, void* buffer, int frames, int* written);

/* Request track 1 from its start. 0, or -1 when no disk is loaded. */
int api68_rewind(api68_t* instance);

/* Request that playing stops. 0, or -1 when no disk is loaded. */
int api68_request_stop(api68_t* instance);

/* The oldest message of the library's error list (removed from it), or none.
 * Works without an instance too (why api68_init failed). The text stays valid
 * until the next call. */
const char* api68_error(api68_t* instance);

/* What a track of the loaded disk is. */
typedef struct api68_music_info_s {
    int track;                 /* 1 .. tracks */
    int tracks;                /* tracks on the disk */
    const char* disk_name;
    const char* title;
    const char* author;
    const char* composer;
    unsigned int hardware;     /* 1 Atari ST (YM-2149), 2 STE DMA sound, 4 Amiga (Paula) */
    unsigned int frequency;    /* replay passes a second */
    unsigned int frames;       /* replay passes before the track ends */
    unsigned int time_ms;      /* its play time */
    /* What the file says besides (none where it says nothing): */
    int default_track;         /* the disk's default track, 1 .. tracks */
    const char* year;          /* year of release */
    const char* ripper;        /* who took the music out of its program */
    const char* converter;     /* who made the file */
    const char* flags;         /* SNDH hardware letters: y YM-2149, e STE DMA sound, a-d MFP timers, ... */
    const char* hardware_name; /* e.g. "Atari ST (YM-2149)", "Atari STE (YM-2149, DMA sound)", "Amiga (Paula)" */
    const char* replay_timer;  /* what calls the replay on its machine: "timer A" .. "timer D", "VBL" */
    const char* replay;        /* an external replay routine's name; none when the data has its own */
    unsigned int d0;           /* D0 for the init routine */
    unsigned int load_address; /* where the code and data are placed */
    unsigned int data_size;    /* bytes of code and data */
    unsigned int start_ms;     /* sum of the play times of the tracks before this one */
    /* The exact length (frames, time_ms and start_ms keep their 32-bit
     * meaning: time_ms wraps for tracks longer than 49.7 days): */
    unsigned long long length_frames; /* its play time in output frames at api68_sampling_rate: frames /
                                         frequency seconds to the nearest frame (halves up), where playing
                                         ends; 64-bit, it never wraps */
    int length_known;          /* 1: the file gives the length; 0: none, the configured "default_time"
                                  plays (a guess) */
    int endless;               /* 1: the file says the track plays for ever: a length of 2^32 - 1 seconds
                                  or more (an SC68 "TI" of 0xFFFFFFFF, the most it can say). It still
                                  ends after `frames` passes. */
} api68_music_info_t;

/* Tracks on the loaded disk; -1 when no disk is loaded. */
int api68_tracks(api68_t* instance);

/* Fill `info` for track `track` (1 .. tracks; 0: the track playing or
 * requested, else the default one). A track without a length of its own plays
 * the configured "default_time". 0, or -1 (no disk, no such track). The texts
 * belong to the loaded disk: valid until api68_unload or api68_shutdown. */
int api68_music_info(api68_t* instance, api68_music_info_t* info, int track);

/* The output rate in effect, Hz. */
unsigned int api68_sampling_rate(api68_t* instance);

/* A register log of Atari ST music's sound chip (the YM-2149), for tools that
 * study replays. From now on, `handler` receives every
 * write into the chip's registers (`reg` 0-15 and the byte written) with the
 * cycle at which it happened, counted in the 68000's cycles (8010613 a second)
 * from the moment the track's init routine is called; and the end of each
 * replay pass as `reg` -1, with the pass number (from 0) as `value` and the
 * pass's end as `cycle`. Tracks of other hardware log only their passes. A
 * null handler ends the log. 0, or -1 without an instance. */
typedef void (*api68_register_log_t)(void* cookie, int reg, int value, unsigned long long cycle);
int api68_set_register_log(api68_t* instance, api68_register_log_t handler, void* cookie);

/* The library's version as one number, major * 10000 + minor * 100 + patch
 * (10100 for 1.1.0), and as text ("1.1.0"). Both work without an instance. */
int api68_version(void);
const char* api68_version_text(void);

#ifdef __cplusplus
}
#endif

#endif /* API68_H */
