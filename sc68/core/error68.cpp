#include "core/error68.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace sc68 {

namespace {

thread_local ErrorList* currentList = nullptr;

ErrorList& current() { return currentList ? *currentList : processErrors(); }

}  // namespace

void ErrorList::record(const char* text)
{
    std::lock_guard guard(lock_);
    if (count_ == errorListCapacity) {
        first_ = (first_ + 1) % errorListCapacity;
        --count_;
    }
    int slot = (first_ + count_) % errorListCapacity;
    std::snprintf(messages_[slot], errorMessageLimit, "%s", text);
    ++count_;
}

bool ErrorList::take(char* out)
{
    std::lock_guard guard(lock_);
    if (count_ == 0)
        return false;
    std::memcpy(out, messages_[first_], errorMessageLimit);
    first_ = (first_ + 1) % errorListCapacity;
    --count_;
    return true;
}

bool ErrorList::latest(char* out)
{
    std::lock_guard guard(lock_);
    if (count_ == 0)
        return false;
    std::memcpy(out, messages_[(first_ + count_ - 1) % errorListCapacity], errorMessageLimit);
    return true;
}

void ErrorList::clear()
{
    std::lock_guard guard(lock_);
    first_ = 0;
    count_ = 0;
}

int ErrorList::count()
{
    std::lock_guard guard(lock_);
    return count_;
}

ErrorList& processErrors()
{
    static ErrorList list;
    return list;
}

ErrorsGoTo::ErrorsGoTo(ErrorList& list) : previous_(currentList) { currentList = &list; }

ErrorsGoTo::~ErrorsGoTo() { currentList = previous_; }

int recordError(const char* format, ...)
{
    char text[errorMessageLimit];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    current().record(text);
    return -1;
}

bool takeError(char* out) { return current().take(out); }

bool latestError(char* out) { return current().latest(out); }

void clearErrors() { current().clear(); }

int errorCount() { return current().count(); }

}  // namespace sc68
