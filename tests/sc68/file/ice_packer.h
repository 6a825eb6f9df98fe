// Packs data as an ICE! file, for the loader's tests of packed input.
#pragma once
#include "sc68/support/sc68_file.h"

// An ICE! file holding `data` (1 to 33037 bytes) as one literal run.
sc68test::Bytes icePackLiterals(const sc68test::Bytes& data);
