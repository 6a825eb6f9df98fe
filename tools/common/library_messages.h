// The music library's reasons for a failure, as the tools report them.
//
// The library's messages name its own functions at times
// ("SC68file_load(x.sndh) : Failed (open failure)", "api68_init: ..."): such
// names mean nothing to a user and are left out unless --verbose was given
// (tool::verbose()). The system's reason for a file that cannot be opened
// comes first, from the tool's own look at the file.
#pragma once
#include <string>
#include <vector>

#include "api68.h"

namespace tool {

// Every message in the library's error list (taken from it), oldest first,
// printable and joined by "; "; "" when there is none.
std::string libraryReasons(api68_t* instance);

// "what: reasons", or `what` alone when the library said nothing.
std::string withReasons(const std::string& what, api68_t* instance);

// What the library noted while a track played (a replay's faults, once per
// kind a track: "replay fault: address error at $0081F2 ..."), taken from
// its list, each printable; internal names left out as above.
std::vector<std::string> libraryNotes(api68_t* instance);

// Why a music file could not be loaded: "cannot open nope.sndh: No such file
// or directory" when the system refuses it, else "cannot load x.txt: " and
// the library's reasons. Takes the library's list.
std::string loadFailure(const std::string& path, api68_t* instance);

}  // namespace tool
