/*
 * Builds the texts of the transport's exceptions from system error numbers, and keeps the numbers
 * apart from the text for callers that need to act on them.
 */
#include "net/errors.h"

#include "base/system_error.h"

namespace net {

EIdSocketError::EIdSocketError(int systemError) : EIdSocketError(systemError, "") {}

EIdSocketError::EIdSocketError(int systemError, const std::string& detail)
    : EIdException("Socket Error # " + std::to_string(systemError) + "\r\n" +
                   base::SystemErrorText(systemError) + detail),
      lastError_(systemError)
{
}

// The suffix follows the system's description: 1 gives " (1 connection refused)", 3 gives " (3
// connections refused)".
EIdAcceptFailures::EIdAcceptFailures(int systemError, std::size_t refused)
    : EIdSocketError(systemError, " (" + std::to_string(refused) +
                                      (refused == 1 ? " connection" : " connections") + " refused)"),
      refused_(refused)
{
}

EIdCouldNotBindSocket::EIdCouldNotBindSocket(int port, int systemError)
    : EIdException("Could not bind socket. Address and port are already in use."),
      port_(port),
      systemError_(systemError)
{
}

std::string EIdCouldNotBindSocket::SystemReason() const {
    return base::SystemErrorText(systemError_);
}

}  // namespace net
