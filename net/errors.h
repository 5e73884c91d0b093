#pragma once
// The error kinds of the transport under the POP3 and IMAP services. Every failure is an exception whose what() is the message
// text that a client or the process log sees.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace net {

class EIdException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Socket Error # <errno>" CR LF and the system's description.
class EIdSocketError : public EIdException {
public:
    explicit EIdSocketError(int systemError);
    int LastError() const { return lastError_; }

protected:
    EIdSocketError(int systemError, const std::string& detail);

private:
    int lastError_;
};

// A run of accepts that failed for want of descriptors or memory, reported once when it ends:
// the socket error of the last one, then " (<n> connection(s) refused)".
class EIdAcceptFailures : public EIdSocketError {
public:
    EIdAcceptFailures(int systemError, std::size_t refused);
    std::size_t Refused() const { return refused_; }

private:
    std::size_t refused_;
};

// Activation could not bind a listening socket. The message is fixed; the port and the system's
// reason are kept for the caller that wants to say more.
class EIdCouldNotBindSocket : public EIdException {
public:
    EIdCouldNotBindSocket(int port, int systemError);
    int Port() const { return port_; }
    int SystemError() const { return systemError_; }
    std::string SystemReason() const;

private:
    int port_;
    int systemError_;
};

class EIdConnClosedGracefully : public EIdException {
public:
    EIdConnClosedGracefully() : EIdException("Connection Closed Gracefully.") {}
};

class EIdReadTimeout : public EIdException {
public:
    EIdReadTimeout() : EIdException("Read timed out.") {}
};

// A write that the client accepted nothing of for the whole inactivity limit.
class EIdWriteTimeout : public EIdException {
public:
    EIdWriteTimeout() : EIdException("Write timed out.") {}
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

}  // namespace net
