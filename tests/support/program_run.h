#pragma once
// Running a client program from a test: a command line made of fixed test text, under a time
// limit, with its standard output collected.

#include <chrono>
#include <string>

namespace testsupport {

struct ProgramResult {
    int exitCode;  // -1 when it did not exit by itself
    std::string output;
};

// Runs commandLine through the shell, ended after limit.
ProgramResult RunProgram(const std::string& commandLine,
                         std::chrono::seconds limit = std::chrono::seconds(30));

}  // namespace testsupport
