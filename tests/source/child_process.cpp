#include "tests/source/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <stdexcept>

namespace sourcetest {

namespace {

constexpr unsigned kNobody = 65534;

// The child's report: one tag byte, then NUL-terminated strings.
constexpr char kSkipped = 'S';
constexpr char kResults = 'R';
constexpr char kFailed = 'X';

void WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

std::string ReadAll(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    return bytes;
}

std::string ChildReport(const std::function<bool()>& prepare,
                        const std::function<std::vector<std::string>()>& body)
{
    try {
        if (!prepare()) return std::string(1, kSkipped);
        std::string report(1, kResults);
        for (const std::string& line : body()) report += line + '\0';
        return report;
    } catch (const std::exception& error) {
        return kFailed + std::string(error.what());
    }
}

std::vector<std::string> SplitAtNul(const std::string& bytes)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class Pipe {
public:
    Pipe()
    {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return fds_[0]; }
    int WriteEnd() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2];
};

}  // namespace

std::optional<std::vector<std::string>> RunInChild(const std::function<bool()>& prepare,
                                                   const std::function<std::vector<std::string>()>& body)
{
    Pipe pipe;
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        pipe.CloseRead();
        WriteAll(pipe.WriteEnd(), ChildReport(prepare, body));
        ::_exit(0);
    }
    pipe.CloseWrite();
    const std::string report = ReadAll(pipe.ReadEnd());
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty())
        throw std::runtime_error("the child process ended abnormally");
    if (report[0] == kSkipped) return std::nullopt;
    if (report[0] == kFailed) throw std::runtime_error(report.substr(1));
    return SplitAtNul(report.substr(1));
}

bool BecomeOrdinaryUser()
{
    if (::geteuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

unsigned OrdinaryUserId()
{
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

}  // namespace sourcetest
