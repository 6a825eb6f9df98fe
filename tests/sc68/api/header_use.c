/* api68.h as a C89 program includes it: compiled by the test
 * api68_header_compiles (as strict C89, C99 and C++), never run. It uses
 * every name the header gives besides the functions' declarations. */
#include "api68.h"

#if API68_VERSION != API68_VERSION_MAJOR * 10000 + API68_VERSION_MINOR * 100 + API68_VERSION_PATCH
#error "API68_VERSION does not follow its parts"
#endif

static void logged(void* cookie, int reg, int value, api68_uint64_t cycle)
{
    (void)cookie;
    (void)reg;
    (void)value;
    (void)cycle;
}

static int debugged(void* cookie, const char* format, va_list arguments)
{
    (void)cookie;
    (void)format;
    (void)arguments;
    return 0;
}

int main(void)
{
    api68_setup setup;
    api68_music_info_t info;
    api68_t* instance;
    unsigned int hardware = API68_HARDWARE_YM | API68_HARDWARE_STE_DMA | API68_HARDWARE_AMIGA;
    int status = API68_IDLE | API68_CHANGE | API68_END | API68_STOPPED;
    const char* version = API68_VERSION_TEXT;

    setup.debug_handler = debugged;
    instance = api68_init(&setup);
    api68_set_register_log(instance, logged, 0);
    api68_music_info(instance, &info, 0);
    api68_shutdown(instance);
    return (int)hardware + status + (version[0] == 0) + (api68_render(0, 0, 0) == API68_ERROR);
}
