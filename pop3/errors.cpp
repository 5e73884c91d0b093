#include "pop3/errors.h"

#include <cstring>

namespace pop3 {

std::string SystemErrorText(int systemError)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in buffer.
    return strerror_r(systemError, buffer, sizeof buffer);
}

EIdSocketError::EIdSocketError(int systemError)
    : EIdException("Socket Error # " + std::to_string(systemError) + "\r\n" +
                   SystemErrorText(systemError)),
      lastError_(systemError)
{
}

EIdCouldNotBindSocket::EIdCouldNotBindSocket(int port, int systemError)
    : EIdException("Could not bind socket. Address and port are already in use."),
      port_(port),
      systemError_(systemError)
{
}

std::string EIdCouldNotBindSocket::SystemReason() const { return SystemErrorText(systemError_); }

EListError::EListError(long long index)
    : EIdException("List index out of bounds (" + std::to_string(index) + ")")
{
}

}  // namespace pop3
