// A tune that cannot be loaded, for a copy of the intro that takes the path
// of a failed music start: the SC68 identification text and a base chunk
// whose size leaves no room for a body. Given to the linker directly, these
// definitions are taken in place of the embedded tune of zr_assets.
#include "assets/assets.h"

const unsigned char tuneFile[] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  \0"
                                 "SC68\x08\0\0\0";
const unsigned int tuneFileSize = sizeof tuneFile - 1;
