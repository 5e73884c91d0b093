#pragma once
// The error kinds of the POP3 service besides the transport's. Every failure is an exception whose
// what() is the message text that a client or the process log sees.

#include "net/errors.h"

namespace pop3 {

// "Reply Code is not valid: %s"
class EIdReplyInvalidCode : public net::EIdException {
public:
    using net::EIdException::EIdException;
};

// "Invalid Enhanced Code: " and the value
class EIdPOP3ReplyInvalidEnhancedCode : public net::EIdException {
public:
    using net::EIdException::EIdException;
};

// "'%s' is not a valid integer value"
class EConvertError : public net::EIdException {
public:
    using net::EIdException::EIdException;
};

// "List index out of bounds (%d)"
class EListError : public net::EIdException {
public:
    explicit EListError(long long index);
};

}  // namespace pop3
