#pragma once
// The password of `mailferry serve`'s account, from where a command line cannot show it to other
// users: a file, the MAILFERRY_PASSWORD environment variable, or the terminal without echo.

#include <QString>

#include <string>

namespace app {

// Main thread. From the first line of passwordFile when it is given, else from
// MAILFERRY_PASSWORD when it is set, else asked for user on the process's terminal. Throws
// std::runtime_error saying what is missing or unreadable; an empty password is refused, and so
// is a password file that users other than its owner can read, unless othersMayRead.
std::string ReadServePassword(const QString& passwordFile, bool othersMayRead, const QString& user);

}  // namespace app
