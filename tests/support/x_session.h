// Drives the real program on the X display: start it, find its windows, send
// keys with xdotool, wait for it to end, take screenshots.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// Xlib's macro names collide with GoogleTest's (None, Bool) and ours.
#undef None
#undef Bool
#undef Status

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct XWindowFound {
    Window id;
    std::string name;
    int x, y, width, height;  // outer geometry on the root window
};

class XSession {
public:
    XSession() : display_(XOpenDisplay(nullptr))
    {
        // Windows of other programs come and go while we look at them; a
        // request about one that has just gone fails with BadWindow, which
        // Xlib's default handler would turn into exiting the test.
        XSetErrorHandler(ignoreError);
        // Hear about top-level windows going away: the same window id may come
        // back at once for the next window (a message box after a message box).
        if (display_)
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    ~XSession()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return display_ != nullptr; }

    int screenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
    int screenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

    // Waits up to `timeout` for a mapped top-level window whose name contains `part`.
    std::optional<XWindowFound> waitForWindow(const std::string& part, std::chrono::milliseconds timeout)
    {
        auto end = std::chrono::steady_clock::now() + timeout;
        do {
            for (const XWindowFound& window : topLevelWindows())
                if (window.name.find(part) != std::string::npos) {
                    discardEvents();  // what happened before this window was found
                    return window;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // Waits up to `timeout` for a window found by waitForWindow to be closed
    // (unmapped or destroyed), even if its id is reused at once.
    bool waitForWindowClosed(Window id, std::chrono::milliseconds timeout)
    {
        auto end = std::chrono::steady_clock::now() + timeout;
        do {
            XSync(display_, False);
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if ((event.type == UnmapNotify && event.xunmap.window == id) ||
                    (event.type == DestroyNotify && event.xdestroywindow.window == id))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    bool windowGone(Window id)
    {
        for (const XWindowFound& window : topLevelWindows())
            if (window.id == id)
                return false;
        return true;
    }

    std::vector<XWindowFound> topLevelWindows()
    {
        std::vector<XWindowFound> found;
        XSync(display_, False);
        Window root = DefaultRootWindow(display_), parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            std::string name = windowName(children[i]);
            if (name.empty())
                continue;
            found.push_back({children[i], name, attributes.x, attributes.y,
                             attributes.width + 2 * attributes.border_width,
                             attributes.height + 2 * attributes.border_width});
        }
        if (children)
            XFree(children);
        return found;
    }

private:
    static int ignoreError(Display*, XErrorEvent*) { return 0; }

    void discardEvents()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    std::string windowName(Window window)
    {
        Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            name.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        if (name.empty()) {
            char* plain = nullptr;
            if (XFetchName(display_, window, &plain) && plain) {
                name = plain;
                XFree(plain);
            }
        }
        return name;
    }

    Display* display_;
};

// Focuses the window and presses a key (an xdotool key name such as Return),
// holding it down long enough for a program that polls once per frame.
inline bool sendKey(Window window, const std::string& key)
{
    std::string command = "xdotool windowfocus --sync " + std::to_string(window) + " keydown " + key +
                          " sleep 0.4 keyup " + key;
    return std::system(command.c_str()) == 0;
}

inline bool takeScreenshot(const std::string& path)
{
    std::string command = "import -window root " + path;
    return std::system(command.c_str()) == 0;
}

// A program started with extra environment settings ("NAME=value" sets, a
// bare "NAME" removes), its standard output and error to a file, its
// standard input from `inputPath` (a terminal, for instance).
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& environment, const std::string& outputPath,
                 const std::string& inputPath = "/dev/null")
    {
        std::vector<std::string> settings;
        auto overridden = [&](const std::string& entry) {
            for (const std::string& change : environment) {
                std::string name = change.substr(0, change.find('='));
                if (entry.compare(0, name.size() + 1, name + "=") == 0)
                    return true;
            }
            return false;
        };
        for (char** entry = environ; *entry; ++entry)
            if (!overridden(*entry))
                settings.emplace_back(*entry);
        for (const std::string& change : environment)
            if (change.find('=') != std::string::npos)
                settings.push_back(change);
        std::vector<char*> envp;
        for (std::string& setting : settings)
            envp.push_back(setting.data());
        envp.push_back(nullptr);

        // Opened before the fork: the child only duplicates descriptors and
        // execs. It is killed if the test dies first, so that no window of a
        // failed test lingers on the display into the next one.
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int input = open(inputPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        const pid_t parent = getpid();
        if (output >= 0 && input >= 0)
            pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);  // with the message boxes it opens
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            dup2(input, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
        if (output >= 0)
            close(output);
        if (input >= 0)
            close(input);
    }
    ~ChildProcess()
    {
        if (pid_ > 0)
            kill(-pid_, SIGKILL);  // whatever the program left behind
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Whether a process is left in the program's process group (the program
    // itself once ended, and whatever it started): the group it was put in
    // is its own, numbered as the program is.
    bool groupHasProcesses() const { return pid_ > 0 && (kill(-pid_, 0) == 0 || errno != ESRCH); }

    // The exit status once the process has ended within `timeout`, else nothing.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout)
    {
        auto end = std::chrono::steady_clock::now() + timeout;
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};
