// Runs a tool of build/bin as its own process: arguments as given (no shell),
// standard input from /dev/null, standard output and error captured apart,
// the library's configuration in a scratch directory, and a run that does
// not end within `patience` killed (status -1).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sc68/support/temp_dir.h"

namespace tooltest {

using namespace std::chrono_literals;

struct ToolRun {
    int status = -1;  // the exit status; 128 + n after signal n; -1 when it had to be killed
    std::string out;
    std::string err;
};

inline std::string toolPath(const std::string& tool) { return std::string(ZR_BINARY_DIR "/bin/") + tool; }

// `environment`: "NAME=value" to set, "NAME" to remove, for the tool only.
// `output`: where standard output goes instead of being captured (such as
// /dev/full).
inline ToolRun runTool(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {}, std::chrono::seconds patience = 60s,
                       const std::string& output = "")
{
    sc68test::TempDir scratch;
    const std::string outPath = scratch / "out", errPath = scratch / "err", home = scratch / "home";
    const std::string program = toolPath(tool);
    std::vector<std::string> argumentsCopy{program};
    argumentsCopy.insert(argumentsCopy.end(), arguments.begin(), arguments.end());

    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SC68_HOME", home.c_str(), 1);
        ::unsetenv("SC68_DATA");
        for (const std::string& entry : environment) {
            const std::size_t equals = entry.find('=');
            if (equals == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(output.empty() ? outPath.c_str() : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& argument : argumentsCopy)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ToolRun run;
    if (child < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            run.out = sc68test::readFile(outPath);
            run.err = sc68test::readFile(errPath) + "\n(killed: it ran too long)";
            return run;
        }
        std::this_thread::sleep_for(5ms);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = sc68test::readFile(outPath);
    run.err = sc68test::readFile(errPath);
    return run;
}

}  // namespace tooltest
