/*
 * Decides whether this process may use a standard mail port and picks the fallback port if not.
 * ProcessPortPrivileges gathers the facts from the system, MayBindPort judges them, and the four
 * default functions differ only in the pair of ports they choose from.
 */
#include "bridge/port_default.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace app {
namespace {

constexpr int kCapNetBindService = 10;
constexpr int kKernelUnprivilegedPortStart = 1024;

// A file that cannot be opened reads as empty text, which both parsers turn into nothing.
std::string FileText(const char* path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<int> ReadUnprivilegedPortStart()
{
    std::istringstream text(FileText("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    int start = 0;
    if (text >> start) return start;
    return std::nullopt;
}

}  // namespace

bool MayBindPort(int port, const PortPrivileges& privileges)
{
    if (port >= privileges.unprivilegedPortStart.value_or(kKernelUnprivilegedPortStart))
        return true;
    // Known capabilities settle it, even for user id 0: a mask of 0x400 has bit 10 set and allows
    // the port, a mask of 0 refuses it.
    if (privileges.effectiveCapabilities)
        return (*privileges.effectiveCapabilities >> kCapNetBindService) & 1;
    return privileges.effectiveUserId == 0;
}

int DefaultPop3Port(const PortPrivileges& privileges)
{
    return MayBindPort(kPop3Port, privileges) ? kPop3Port : kUnprivilegedPop3Port;
}

int DefaultImapPort(const PortPrivileges& privileges)
{
    return MayBindPort(kImapPort, privileges) ? kImapPort : kUnprivilegedImapPort;
}

int DefaultPop3sPort(const PortPrivileges& privileges)
{
    return MayBindPort(kPop3sPort, privileges) ? kPop3sPort : kUnprivilegedPop3sPort;
}

int DefaultImapsPort(const PortPrivileges& privileges)
{
    return MayBindPort(kImapsPort, privileges) ? kImapsPort : kUnprivilegedImapsPort;
}

std::optional<std::uint64_t> ParseEffectiveCapabilities(std::string_view status)
{
    constexpr std::string_view key = "CapEff:";
    for (std::size_t line = 0; line < status.size();) {
        std::size_t end = status.find('\n', line);
        if (end == std::string_view::npos) end = status.size();
        std::string_view text = status.substr(line, end - line);
        // May pass the end of status when the last line has no line break; the loop condition then
        // stops before the next substr.
        line = end + 1;
        if (!text.starts_with(key)) continue;
        text.remove_prefix(key.size());
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        std::uint64_t capabilities = 0;
        const auto [rest, error] =
            std::from_chars(text.data(), text.data() + text.size(), capabilities, 16);
        // The whole rest of the line must be one hexadecimal number that fits 64 bits: "0400"
        // gives 1024, while "04g", an empty value or a trailing blank gives nothing.
        if (error != std::errc() || rest == text.data() || rest != text.data() + text.size())
            return std::nullopt;
        return capabilities;
    }
    return std::nullopt;
}

PortPrivileges ProcessPortPrivileges()
{
    return {static_cast<unsigned>(geteuid()),
            ParseEffectiveCapabilities(FileText("/proc/self/status")),
            ReadUnprivilegedPortStart()};
}

QString PrivilegedPortHint(int port, const QString& failure)
{
    // Other failures, such as a port already in use, get no hint, as another port number would not
    // be a matter of rights.
    if (port >= kKernelUnprivilegedPortStart || !failure.contains(QLatin1String("Permission denied")))
        return {};
    return QStringLiteral("Ports below 1024 need administrator rights: choose port %1 (or any from "
                          "1024 up) and give the mail client that port.")
        .arg(kUnprivilegedPop3Port);
}

}  // namespace app
