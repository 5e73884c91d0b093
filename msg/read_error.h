#pragma once
// Why a file cannot be read as an Outlook message, in words its owner understands.

#include <stdexcept>

namespace msg {

class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace msg
