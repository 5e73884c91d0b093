#pragma once
// The system's description of an error number, and an exception that carries it. Any thread.

#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// The text strerror gives, read through strerror_r so that connection threads may call it.
std::string SystemErrorText(int systemError);

// "<what>: <the system's description>", with the error number kept.
class SystemError : public std::runtime_error {
public:
    SystemError(std::string_view what, int systemError);
    int Code() const { return code_; }

private:
    int code_;
};

}  // namespace base
