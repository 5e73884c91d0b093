// Converts 1,000 fixture .msg files of about 30 KiB with one attachment each, reading each file
// and writing its .eml, in one process (best of 3 runs); then runs msgconvert (Debian's
// libemail-outlook-message-perl, installed by hand for this comparison) once over the same files
// in the same run, and prints both rates and their ratio. Then the peak memory of converting one
// .msg with a 100 MiB attachment, against the file's size.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "msg/convert.h"
#include "tests/msg/msg_builder.h"

// Two independent measurements, each in its own temporary folder that goes when its function
// returns or throws. The rate comparison writes its fixtures once, times the in-process converter
// over them, then starts the peer as a child process on the same paths, so both times include
// reading input and writing output. The memory measurement loads its one file before the peak is
// reset and adds the file's size back afterwards. A missed goal is only printed and still exits
// with 0; an exception gives 1.
extern char** environ;

namespace {

constexpr int kFiles = 1000;
constexpr int kOurRuns = 3;
constexpr std::size_t kAttachmentSize = 26 * 1024;  // with the rest, a file of about 30 KiB
constexpr std::size_t kLargeAttachmentSize = 100u * 1024 * 1024;
constexpr double kRateGoal = 10.0;
// An upper limit, where kRateGoal is a lower one.
constexpr double kMemoryGoal = 3.0;

namespace fs = std::filesystem;

// Owns the folder on disk; copying is deleted because a second owner would remove the same folder.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "mailferry-msg-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the real name is
        // known only afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program during unwinding.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// In one read: a stream iterator's byte at a time took a tenth of the time measured.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that yields fewer bytes than its size said sets the fail state and ends up here.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by changes to the system time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program in folder to its end with its output discarded; its exit status.
int Run(std::vector<std::string> arguments, const fs::path& folder = fs::current_path())
{
    // These pointers lead into the strings of arguments, taken by value so that they are writable
    // and outlive the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The change of folder happens in the child, so this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns its error directly. -1 lies outside the exit statuses 0 to 255, and
    // also stands for a child ended by a signal.
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// command is built into the shell, hence sh; it exits with non-zero when the name is not found.
bool HaveMsgconvert() { return Run({"sh", "-c", "command -v msgconvert"}) == 0; }

void CompareRates()
{
    TempFolder folder;
    const fs::path input = folder.Path() / "in";
    const fs::path ours = folder.Path() / "ours";
    const fs::path peer = folder.Path() / "peer";  // msgconvert writes into its working folder
    fs::create_directories(input);
    fs::create_directories(ours);
    fs::create_directories(peer);
    std::vector<fs::path> files;
    std::size_t totalBytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string bytes = msgfixture::WriteMsg(msgfixture::TypicalMessage(i, kAttachmentSize));
        files.push_back(input / ("message" + std::to_string(i) + ".msg"));
        WriteFile(files.back(), bytes);
        totalBytes += bytes.size();
    }
    std::printf("%d fixture .msg files, %.1f KiB each on average, one attachment each\n", kFiles,
                totalBytes / 1024.0 / kFiles);

    // Best of a few runs, as the machine may be busy with other work.
    double ourSeconds = 0;
    int problems = 0;
    for (int run = 0; run < kOurRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Reset for each run, so the count printed is that of the last run, not a sum over all of
        // them.
        problems = 0;
        for (const fs::path& file : files) {
            const msg::Conversion conversion = msg::ConvertMsg(ReadFile(file), file.filename().string());
            if (!conversion.Problem.empty()) ++problems;
            // message7.msg becomes message7.eml; later runs overwrite the files of earlier ones.
            WriteFile(ours / file.filename().replace_extension(".eml"), conversion.Mime);
        }
        const double seconds = Seconds(start);
        // The first run must set the value, as no time could be below the initial 0.
        if (run == 0 || seconds < ourSeconds) ourSeconds = seconds;
    }
    const double ourRate = kFiles / ourSeconds;
    std::printf("ConvertMsg:  %8.0f messages/s (%.3f s, best of %d runs, %d not converted)\n", ourRate,
                ourSeconds, kOurRuns, problems);

    if (!HaveMsgconvert()) {
        std::printf(
            "msgconvert:  not installed (apt-get install libemail-outlook-message-perl "
            "libemail-address-perl); "
            "no ratio\n");
        // Ends only the comparison; main still goes on to the memory measurement.
        return;
    }
    // All files go to one process, so its start-up is paid once, not per file.
    std::vector<std::string> arguments = {"msgconvert"};
    for (const fs::path& file : files) arguments.push_back(file.string());
    const auto peerStart = std::chrono::steady_clock::now();
    const int status = Run(arguments, peer);
    const double peerSeconds = Seconds(peerStart);
    const double peerRate = kFiles / peerSeconds;
    // Counts the folder's entries. The rate above assumes all kFiles were converted, so this count
    // and the exit status show whether it stands.
    const auto written = std::distance(fs::directory_iterator(peer), fs::directory_iterator());
    std::printf("msgconvert:  %8.0f messages/s (%.3f s, exit %d, %ld files written, one process "
                "over all files)\n", peerRate, peerSeconds, status, static_cast<long>(written));
    const double ratio = ourRate / peerRate;
    // 5000 messages/s against 250 gives 20.0x, MET. The unrounded ratio is compared, so 9.96
    // prints as 10.0x but MISSED.
    std::printf("ratio: %.1fx (goal >= %.0fx) %s\n", ratio, kRateGoal, ratio >= kRateGoal ? "MET" : "MISSED");
}

void MeasureLargeAttachment()
{
    TempFolder folder;
    const fs::path path = folder.Path() / "large.msg";
    WriteFile(path, msgfixture::WriteMsg(msgfixture::TypicalMessage(0, kLargeAttachmentSize)));
    const std::string file = ReadFile(path);
    // Must come after ReadFile: the starting size then already includes the file, and the peak of
    // building the fixture is wiped out.
    const bench::PeakMemory peak;
    const msg::Conversion conversion = msg::ConvertMsg(file, "large.msg");
    const std::size_t extra = peak.PeakBytes() - peak.StartBytes();
    // With a 100 MiB file and 150 MiB extra, (150 + 100) / 100 gives 2.50x.
    const double held = static_cast<double>(extra + file.size()) / file.size();
    std::printf("100 MiB attachment: file %.1f MiB, MIME %.1f MiB, peak %.1f MiB over the file held "
                "in memory; with the file: %.2fx its size (goal <= %.0fx) %s%s\n",
                file.size() / 1048576.0, conversion.Mime.size() / 1048576.0, extra / 1048576.0,
                held, kMemoryGoal, held <= kMemoryGoal ? "MET" : "MISSED",
                conversion.Problem.empty() ? "" : " (not converted!)");
}

}  // namespace

int main()
{
    // Catching here also makes sure the stack unwinds, so the temporary folders are removed after
    // a failure.
    try {
        CompareRates();
        MeasureLargeAttachment();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "msg_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
