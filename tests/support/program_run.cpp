/*
 * Runs the command line under the timeout command through popen, collects its standard output to
 * the end and then takes the exit code.
 */
#include "tests/support/program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

struct PipeClose {
    void operator()(FILE* pipe) const { pclose(pipe); }
};

}  // namespace

ProgramResult RunProgram(const std::string& commandLine, std::chrono::seconds limit)
{
    const std::string limited = "timeout " + std::to_string(limit.count()) + " " + commandLine;
    std::unique_ptr<FILE, PipeClose> pipe(popen(limited.c_str(), "r"));
    if (!pipe) throw std::runtime_error("cannot start " + commandLine);
    std::string output;
    char chunk[4096];
    while (const std::size_t read = fread(chunk, 1, sizeof chunk, pipe.get()))
        output.append(chunk, read);
    // release() gives up ownership, so PipeClose does not close the pipe again; it acts only when
    // an exception leaves earlier.
    const int status = pclose(pipe.release());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace testsupport
