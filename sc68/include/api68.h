/* api68: the music library's public interface.
 *
 * The library plays Atari ST / STE and Amiga music files (SC68, SNDH) by
 * running their 68000 code against emulated sound chips, and renders 16-bit
 * stereo frames. It is C++ inside; this header is C (C89 and later) and C++.
 *
 * A frame is 32 bits: the left then the right sample, each a signed 16-bit
 * value in the host's byte order (the layout of 16-bit stereo PCM).
 *
 * Instances and threads. Any number of instances may live at once. They
 * share nothing that changes: different instances may be used at the same
 * time from different threads without any lock, and each renders exactly the
 * frames it would render alone. One instance takes one call at a time: its
 * calls (api68_error(instance) included) must not overlap; a program that
 * uses an instance from two threads (a sound callback and a main thread)
 * holds a lock of its own around the calls. api68_init, api68_error(NULL),
 * api68_version and api68_version_text may be called from any thread at any
 * time.
 *
 * The debug handler of an instance is called on the thread of the call that
 * has something to say (api68_init, the loading and render calls,
 * api68_shutdown), before that call returns. It must not call the library
 * about the same instance. Its return value is not used: return 0.
 *
 * Errors. Each instance keeps a list of what went wrong in its calls (the
 * last eight messages), read with api68_error(instance). The list without an
 * instance, read with api68_error(NULL), receives only why api68_init failed.
 *
 * Texts (titles, names, years...) are the file's own bytes up to a zero
 * byte, as the file has them: Atari ST files use the Atari ST character set
 * (0x81 is u with diaeresis, 0x9E sharp s), which is not converted here. A
 * program that shows them converts them.
 */
#ifndef API68_H
#define API68_H

#include <stdarg.h>

/* The version of this header; api68_version() tells the version of the
 * library a program runs with. API68_VERSION is major * 10000 + minor * 100 +
 * patch, 20000 for 2.0.0. The major version (the shared library's soname,
 * libapi68.so.2) changes when a record the caller allocates grows: 2.0.0
 * appended the machine and the exact lengths to api68_music_info_t, so a
 * program built against 1.x must be built again. */
#define API68_VERSION_MAJOR 2
#define API68_VERSION_MINOR 0
#define API68_VERSION_PATCH 0
#define API68_VERSION (API68_VERSION_MAJOR * 10000 + API68_VERSION_MINOR * 100 + API68_VERSION_PATCH)
#define API68_VERSION_TEXT "2.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/* An unsigned count of 64 bits. C89 has no such type: GCC and Clang give
 * `unsigned long long` there as an extension, Microsoft's compilers
 * `unsigned __int64`. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
typedef unsigned long long api68_uint64_t;
#elif defined(__GNUC__)
__extension__ typedef unsigned long long api68_uint64_t;
#elif defined(_MSC_VER)
typedef unsigned __int64 api68_uint64_t;
#else
#error "api68.h needs a 64-bit integer type: compile as C99 or later"
#endif

typedef struct api68_s api68_t; /* an instance */

typedef void* (*api68_alloc_t)(unsigned int size);
typedef void (*api68_free_t)(void* block);
typedef int (*api68_debug_t)(void* cookie, const char* format, va_list arguments);

/* What api68_init is given. Zero-filled fields take the library's defaults. */
typedef struct api68_setup_s {
    unsigned int sampling_rate;  /* Hz; 0 for the configured rate. A rate below 8000 Hz is taken as
                                     8000, one above 192000 Hz as 192000. On return, the rate in effect. */
    api68_alloc_t alloc_handler; /* memory for the library (malloc when none) */
    api68_free_t free_handler;   /* its release (free when none) */
    const char* user_path;       /* user directory; none: $SC68_HOME, else (Windows) %APPDATA%\sc68, else $HOME/.sc68 */
    const char* shared_path;     /* shared directory; none: $SC68_DATA, else none */
    api68_debug_t debug_handler; /* receives debug messages; may be none */
    void* debug_cookie;          /* first argument of every debug_handler call */
} api68_setup;

/* Status flags of api68_render (any value but -1). */
enum {
    API68_IDLE = 0x01,    /* nothing is playing */
    API68_CHANGE = 0x04,  /* a pending track request was applied: a track started or playing stopped */
    API68_END = 0x10,     /* the current track reached its end during the call */
    API68_STOPPED = 0x20, /* playing was stopped (comes with API68_CHANGE: 0x24) */
    API68_ERROR = -1
};

/* The hardware a track plays on (api68_music_info_t.hardware), bits that
 * combine: an STE track has API68_HARDWARE_YM | API68_HARDWARE_STE_DMA. */
enum {
    API68_HARDWARE_YM = 0x01,      /* Atari ST: the YM-2149 sound chip (and the MFP's timers) */
    API68_HARDWARE_STE_DMA = 0x02, /* Atari STE: DMA sound, MicroWire and LMC1992 */
    API68_HARDWARE_AMIGA = 0x04    /* Amiga: Paula */
};

/* Create an instance; none on failure (the reason goes to the list without
 * an instance, api68_error(NULL)). Reads the configuration file "config.txt"
 * from the user directory (at most its first 2 MiB; a longer file is not
 * written back). `setup` may be none. */
api68_t* api68_init(api68_setup* setup);

/* Write the configuration back and release the instance. None is fine. */
void api68_shutdown(api68_t* instance);

/* Load a disk from memory (exactly `size` bytes) or from a named file (gzip
 * accepted). 0 on success; non-zero on failure, also when a disk is already
 * loaded. Loading requests the configured track ("force_track").
 * api68_load_buffer copies the bytes it needs: the caller's buffer may be
 * changed or released as soon as it returns. */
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
 * requested the frames are silence and the status is API68_IDLE.
 *
 * So the call that starts a track (the first after loading, api68_play,
 * api68_rewind or a track's end in an earlier call) writes no frame at all:
 * the buffer keeps what it held, the result is API68_CHANGE, and
 * api68_render_counted reports 0 frames written. The track's first frame
 * comes with the next call. A caller that needs a full buffer every time
 * clears it first or calls again; the intro relies on this, its first buffer
 * being the silence it was given. */
int api68_render(api68_t* instance, void* buffer, int frames);

/* The same, telling how many frames were written into `*written` (may be
 * none), so that a caller rendering blocks knows where a track ended: the
 * frames up to a track's end, 0 for a call that starts one. */
int api68_render_counted(api68_t* instance, void* buffer, int frames, int* written);

/* Request track 1 from its start. 0, or -1 when no disk is loaded. */
int api68_rewind(api68_t* instance);

/* Request that playing stops. 0, or -1 when no disk is loaded. */
int api68_request_stop(api68_t* instance);

/* The oldest message of the instance's error list (removed from it), or
 * none. Without an instance: the oldest message of the list without one (why
 * api68_init failed), from any thread. The text stays valid until the next
 * api68_error call for the same instance (without an instance: on the same
 * thread). */
const char* api68_error(api68_t* instance);

/* What a track of the loaded disk is. The texts from the file (disk_name,
 * title, author, composer, year, ripper, converter, flags, replay) are the
 * file's own bytes, as they stand in it, not converted: in SC68 and SNDH
 * files these are Atari ST characters (0x81 is u with diaeresis, 0x9E sharp
 * s), neither Latin-1 nor UTF-8; the tools convert them for printing. */
typedef struct api68_music_info_s {
    int track;  /* 1 .. tracks */
    int tracks; /* tracks on the disk */
    const char* disk_name;
    const char* title;
    const char* author;
    const char* composer;
    unsigned int hardware;  /* API68_HARDWARE_ bits: YM-2149, STE DMA sound, Amiga (Paula) */
    unsigned int frequency; /* replay passes a second */
    unsigned int frames;    /* replay passes before the track ends */
    unsigned int time_ms;   /* its play time */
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
    api68_uint64_t length_frames; /* its play time in output frames at api68_sampling_rate: frames /
                                         frequency seconds to the nearest frame (halves up), where playing
                                         ends; 64-bit, it never wraps */
    int length_known;             /* 1: the file gives the length; 0: none, the configured "default_time"
                                  plays (a guess) */
    int endless;                  /* 1: the file says the track plays for ever: a length of 2^32 - 1 seconds
                                  or more (an SC68 "TI" of 0xFFFFFFFF, the most it can say). It still
                                  ends after `frames` passes. */
    /* The machine the track plays on (with the machine set by
     * api68_set_machine) and why: */
    unsigned int machine;       /* API68_MACHINE_ST, API68_MACHINE_STE or API68_MACHINE_AMIGA; 0: none */
    const char* machine_reason; /* e.g. "SNDH without FLAG tag: the STE", "forced by the caller" */
} api68_music_info_t;

/* Machines (api68_set_machine, api68_music_info_t.machine). */
enum {
    API68_MACHINE_AUTO = 0, /* as the file says: an SNDH file plays on the STE unless its FLAG tag names the
                              * YM-2149 ("y") without STE DMA sound ("e" or a DMA rate "0"-"3") */
    API68_MACHINE_ST = 1,   /* Atari ST: YM-2149, MFP 68901 */
    API68_MACHINE_STE = 2,  /* Atari STE: the ST's chips plus DMA sound and the LMC1992 */
    API68_MACHINE_AMIGA = 4 /* Amiga: Paula (never forced; Amiga music always plays there) */
};

/* The Atari machine every Atari track plays on from the next track started
 * on: API68_MACHINE_AUTO (the default), API68_MACHINE_ST or
 * API68_MACHINE_STE. On an ST a track's writes into the STE's DMA sound
 * registers change nothing and are reported once per track, in the error
 * list and to the debug handler ("replay warning: ..."). 0, or -1 without an
 * instance or with another value. */
int api68_set_machine(api68_t* instance, int machine);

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
 * cycle at which it happened, counted in the 68000's cycles (the CPU clock of
 * a PAL ST or STE, 8021247 a second; not the YM's own clock) from the moment
 * the track's init routine is called; and the end of each
 * replay pass as `reg` -1, with the pass number (from 0) as `value` and the
 * pass's end as `cycle`. Tracks of other hardware log only their passes. A
 * null handler ends the log. The handler is called on the thread of the
 * render call, before it returns. 0, or -1 without an instance. */
typedef void (*api68_register_log_t)(void* cookie, int reg, int value, api68_uint64_t cycle);
int api68_set_register_log(api68_t* instance, api68_register_log_t handler, void* cookie);

/* The library's version as one number, major * 10000 + minor * 100 + patch
 * (20000 for 2.0.0), and as text ("2.0.0"). Both work without an instance.
 * They equal API68_VERSION and API68_VERSION_TEXT of the header the library
 * was built with. */
int api68_version(void);
const char* api68_version_text(void);

#ifdef __cplusplus
}
#endif

#endif /* API68_H */
