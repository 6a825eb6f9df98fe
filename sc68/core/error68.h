// The library's error lists: modules record what went wrong; the library never
// prints. A list keeps the most recent messages (older ones are dropped) and
// may be read from any thread.
//
// Each instance has a list of its own; the process has one more, for what
// happens outside any instance (an instance that cannot be made, and the
// library's own tests calling a module directly). recordError writes into
// the list an ErrorsGoTo on the calling thread names: the api layer names its
// instance's list for the length of each call, so that instances on several
// threads keep their messages apart without the modules below knowing of
// instances.
#pragma once
#include <mutex>

namespace sc68 {

constexpr int errorListCapacity = 8;
constexpr int errorMessageLimit = 256;  // bytes per message, zero byte included

class ErrorList {
public:
    ErrorList() = default;
    ErrorList(const ErrorList&) = delete;
    ErrorList& operator=(const ErrorList&) = delete;

    void record(const char* text);
    // The oldest message into `out` (at least errorMessageLimit bytes),
    // removed from the list; false when the list is empty.
    bool take(char* out);
    // The most recent message into `out`, left in the list.
    bool latest(char* out);
    void clear();
    int count();

private:
    std::mutex lock_;
    char messages_[errorListCapacity][errorMessageLimit] = {};
    int first_ = 0;  // index of the oldest message
    int count_ = 0;
};

// The process's list, for what happens outside any instance.
ErrorList& processErrors();

// While it lives, recordError on this thread writes into `list`.
class ErrorsGoTo {
public:
    explicit ErrorsGoTo(ErrorList& list);
    ~ErrorsGoTo();
    ErrorsGoTo(const ErrorsGoTo&) = delete;
    ErrorsGoTo& operator=(const ErrorsGoTo&) = delete;

private:
    ErrorList* previous_;
};

// Record a message (printf-style) in this thread's list. Always returns -1,
// so failures can `return recordError(...)`.
int recordError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same operations on this thread's list (an ErrorsGoTo's, else the
// process's).
bool takeError(char* out);
bool latestError(char* out);
void clearErrors();
int errorCount();

}  // namespace sc68
