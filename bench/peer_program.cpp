/*
 * Starts a program with posix_spawnp, its standard output sent by file actions to a pipe or to
 * /dev/null, then reaps it with wait4, whose usage record supplies the peak memory. Captured
 * output needs a fixed order: spawn, close the parent's write end, read to end of file, and only
 * then wait.
 */
#include "bench/peer_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "base/unique_fd.h"

extern char** environ;

namespace bench {
namespace {

// Owns the spawn's file actions for the length of one start.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

pid_t Start(std::vector<std::string>& arguments, FileActions& actions)
{
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so arguments must stay alive and unchanged
    // until the spawn call returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], actions.Get(), nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return child;
}

// The child's peak resident bytes.
std::size_t WaitForSuccess(pid_t child, const std::string& program)
{
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
    // Linux gives ru_maxrss in KiB: 2048 becomes 2,097,152 bytes.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

std::string OutputOf(std::vector<std::string> arguments)
{
    return MeasuredOutputOf(std::move(arguments)).Output;
}

MeasuredOutput MeasuredOutputOf(std::vector<std::string> arguments)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const base::UniqueFd readEnd(pipeFds[0]);
    pid_t child = 0;
    {
        // This scope closes the parent's write end before the read loop. While it stayed open,
        // read would never return 0 and the loop would hang.
        const base::UniqueFd writeEnd(pipeFds[1]);
        FileActions actions;
        posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
        child = Start(arguments, actions);
    }
    std::string output;
    char piece[256];
    for (ssize_t got; (got = ::read(readEnd.Get(), piece, sizeof piece)) > 0;)
        output.append(piece, static_cast<std::size_t>(got));
    // Waiting before the pipe is drained could deadlock, with a child blocked on a full pipe and
    // the parent blocked on the child.
    const std::size_t peak = WaitForSuccess(child, arguments[0]);
    return {std::move(output), peak};
}

void RunQuietly(std::vector<std::string> arguments)
{
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    WaitForSuccess(Start(arguments, actions), arguments[0]);
}

}  // namespace bench
