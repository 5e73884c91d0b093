/*
 * Picks one source for the password and reads a single line from a file or the terminal, or takes
 * the environment's value. ReadServePassword makes the choice; failures and empty values leave as
 * exceptions, so a returned password is never empty. The terminal path holds an EchoOff only while
 * it reads.
 */
#include "cli/password_source.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "base/unique_fd.h"

namespace app {

namespace {

// The line up to its line break, without it.
std::string FirstLine(const std::string& text)
{
    // Without a line break find gives npos and the whole text is kept. "pw\r\n" becomes "pw\r" and
    // then "pw"; only one carriage return is dropped.
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Group or other permissions that let another user read it, as ssh refuses such a key.
bool OthersCanRead(const QFile& file)
{
    // Asks the open descriptor, not the path, so the file checked is the file read. Mode 0640
    // leaves 0040 after the mask and counts as readable; 0600 leaves 0.
    struct stat status {};
    return ::fstat(file.handle(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string PasswordFromFile(const QString& path, bool othersMayRead)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the password file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (!othersMayRead && OthersCanRead(file))
        throw std::runtime_error("the password file " + path.toStdString() +
                                 " can be read by other users; chmod 600 it (or give "
                                 "--insecure-password-file)");
    const std::string password = FirstLine(file.readLine().toStdString());
    if (password.empty()) throw std::runtime_error("the password file " + path.toStdString() + " holds no password");
    return password;
}

// Echo off while the password is typed, back as it was afterwards.
class EchoOff {
public:
    explicit EchoOff(int terminal) : terminal_(terminal)
    {
        // Fails when the descriptor is no terminal; then nothing is changed and the destructor
        // restores nothing.
        echoing_ = tcgetattr(terminal_, &saved_) == 0;
        if (!echoing_) return;
        termios quiet = saved_;
        // Only ECHO is cleared, so the terminal's line editing, such as backspace, still works.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal_, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (echoing_) tcsetattr(terminal_, TCSAFLUSH, &saved_);
    }
    // A copy would restore the settings a second time.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int terminal_;
    termios saved_{};
    bool echoing_ = false;
};

// write may take only part: if 12 of 20 bytes went out, the next round sends 8 from offset 12.
void WriteAll(int fd, const std::string& text)
{
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // a prompt that cannot be shown does not stop the question
        written += static_cast<std::size_t>(n);
    }
}

std::string PasswordFromTerminal(const QString& user)
{
    // The controlling terminal, reached even when standard input or output is redirected.
    const base::UniqueFd terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!terminal.IsOpen())
        throw std::runtime_error(
            "no password: give --password-file FILE or set MAILFERRY_PASSWORD (there is no terminal to ask on)");
    WriteAll(terminal.Get(), "Password for " + user.toStdString() + ": ");
    std::string line;
    {
        const EchoOff echoOff(terminal.Get());
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(terminal.Get(), &c, 1);
            if (n < 0 && errno == EINTR) continue;
            // End of input or an error ends the line too; what was typed until then is used.
            if (n <= 0 || c == '\n') break;
            line += c;
        }
    }
    // The Enter key was not echoed, so the cursor is moved on here.
    WriteAll(terminal.Get(), "\n");
    const std::string password = FirstLine(line);
    if (password.empty()) throw std::runtime_error("no password given");
    return password;
}

}  // namespace

std::string ReadServePassword(const QString& passwordFile, bool othersMayRead, const QString& user)
{
    // The first source that is given decides: a failure in it throws and does not fall through to
    // the next.
    if (!passwordFile.isEmpty()) return PasswordFromFile(passwordFile, othersMayRead);
    if (const char* fromEnvironment = std::getenv("MAILFERRY_PASSWORD")) {
        if (!*fromEnvironment) throw std::runtime_error("MAILFERRY_PASSWORD is set but empty");
        return fromEnvironment;
    }
    return PasswordFromTerminal(user);
}

}  // namespace app
