// A server out of descriptors: more clients than the open-file limit allows must not make the
// listener spin, report every refused client or grow, and a normal client is served again once
// the excess has gone. The server runs in a forked child whose limit is lowered, so that this
// process and its clients keep theirs.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "net/tcp_listener.h"
#include "tests/net/transport_recording_server.h"
#include "tests/support/loopback_client.h"
#include "tests/support/sanitizer_build.h"

namespace transporttest {
namespace {

using namespace std::chrono_literals;

constexpr int FreeDescriptorsInChild = 40;
constexpr int Clients = 300;

void WriteLine(int fd, const std::string& line)
{
    const std::string bytes = line + "\n";
    (void)!::write(fd, bytes.data(), bytes.size());
}

// Runs in the child: a server with few descriptors to spare, one line per listen report on
// reports, until commands is closed.
[[noreturn]] void RunStarvedServer(int port, int commands, int reports)
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(probe + FreeDescriptorsInChild);
    ::close(probe);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
    {
        RecordingServer server;
        server.SetDefaultPort(port);
        server.SetMaxConnections(1000);  // the descriptors run out first
        server.OnListenException = [reports](net::TIdListenerThread&, const std::exception& e) {
            std::string text = e.what();
            for (char& c : text) c = c == '\r' || c == '\n' ? ' ' : c;
            WriteLine(reports, text);
        };
        server.SetActive(true);
        WriteLine(reports, "ready");
        char byte;
        while (::read(commands, &byte, 1) > 0) {
        }
        server.SetActive(false);
    }
    ::_exit(0);
}

// What /proc says of another process.
struct ProcessUse {
    long residentKiB = 0;
    double cpuSeconds = 0;
};

ProcessUse UseOf(pid_t pid)
{
    ProcessUse use;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) use.residentKiB = std::stol(line.substr(6));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    use.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return use;
}

class StarvedServer {
public:
    StarvedServer() : port_(testsupport::FreePort())
    {
        int commands[2];
        int reports[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(reports, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(reports[0]);
            RunStarvedServer(port_, commands[0], reports[1]);
        }
        ::close(commands[0]);
        ::close(reports[1]);
        commands_ = base::UniqueFd(commands[1]);
        reports_ = base::UniqueFd(reports[0]);
        if (NextReport() != "ready") throw std::runtime_error("the server did not start");
    }
    ~StarvedServer()
    {
        if (pid_ > 0) Stop();
    }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

    // Stops the server; the reports it made after "ready", and its exit status.
    std::vector<std::string> Stop()
    {
        commands_.Close();
        std::vector<std::string> reports;
        for (std::string line; !(line = NextReport()).empty();) reports.push_back(line);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        exitedCleanly_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return reports;
    }
    bool ExitedCleanly() const { return exitedCleanly_; }

private:
    std::string NextReport()
    {
        std::string line;
        char c;
        while (::read(reports_.Get(), &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    int port_;
    pid_t pid_ = -1;
    base::UniqueFd commands_;
    base::UniqueFd reports_;
    bool exitedCleanly_ = false;
};

// The address build's UndefinedBehaviorSanitizer tells whether an object's memory can be read by
// writing it to a pipe, so with no descriptor left it takes a sound exception object for a broken
// one and ends the server.
constexpr bool ChecksNeedDescriptors = testsupport::kAddressSanitizer;

TEST(DescriptorExhaustion, ExcessClientsAreRefusedWithoutSpinningOrGrowingAndServiceResumes)
{
    if (ChecksNeedDescriptors)
        GTEST_SKIP() << "the sanitizer's checks need descriptors of their own";
    const auto started = std::chrono::steady_clock::now();
    StarvedServer server;
    std::vector<testsupport::LoopbackClient> clients;
    for (int i = 0; i < Clients; ++i) clients.emplace_back(server.Port(), false, 20s);
    std::this_thread::sleep_for(500ms);  // the server settles with every descriptor taken
    const ProcessUse before = UseOf(server.Pid());
    const auto measuring = std::chrono::steady_clock::now();
    // More clients keep coming while the server has nothing to spare.
    for (int i = 0; i < Clients; ++i) clients.emplace_back(server.Port(), false, 20s);
    std::this_thread::sleep_for(1500ms);
    const ProcessUse after = UseOf(server.Pid());
    const std::chrono::duration<double> measured = std::chrono::steady_clock::now() - measuring;

    // A spinning listener burns a whole core all the time; this one sleeps between refusals.
    EXPECT_LT(after.cpuSeconds - before.cpuSeconds, measured.count() / 3)
        << "in " << measured.count() << " s";
    EXPECT_LT(after.residentKiB - before.residentKiB, 16 * 1024);

    // The first clients came while descriptors were left.
    EXPECT_EQ(clients.front().ReadLine(), "+OK ready\r\n");
    clients.clear();

    // Once the excess has gone, a normal client is served.
    std::optional<testsupport::LoopbackClient> normal;
    for (int attempt = 0; attempt < 100; ++attempt) {
        normal.emplace(server.Port());
        if (normal->ReadLine() == "+OK ready\r\n") break;
        normal.reset();
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(normal.has_value()) << "no client was served after the excess had gone";
    normal->Send("QUIT\r\n");
    EXPECT_EQ(normal->ReadUntilClosed(), "+OK bye\r\n");
    normal.reset();

    const std::vector<std::string> reports = server.Stop();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(server.ExitedCleanly());
    // One report per run of refusals, each with its count, instead of one per refused client: a
    // run ends only after a quiet time, however slowly the burst is handled.
    ASSERT_GE(reports.size(), 1u);
    const auto mostReports = static_cast<std::size_t>(elapsed / net::QuietEndsFailureRun) + 1;
    EXPECT_LE(reports.size(), mostReports)
        << "in " << std::chrono::duration<double>(elapsed).count() << " s";
    for (const std::string& report : reports) {
        EXPECT_NE(report.find("Too many open files"), std::string::npos) << report;
        EXPECT_NE(report.find("refused)"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace transporttest
