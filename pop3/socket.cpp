/*
 * Moves and closes the descriptor so that one Socket holds it at a time, with -1 standing for
 * none.
 */
#include "pop3/socket.h"

#include <unistd.h>

namespace pop3 {

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int Socket::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace pop3
