#pragma once
// The ports the window offers first: the POP3 port 110 (IMAP 143, POP3 over TLS 995, IMAP over TLS
// 993) where this process may bind it, else 1110 (1143, 1995, 1993),
// since Linux gives ports below its unprivileged start (1024 unless changed) only to a process
// holding CAP_NET_BIND_SERVICE. And the hint added when a start fails for that reason.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {

inline constexpr int kPop3Port = 110;
inline constexpr int kUnprivilegedPop3Port = 1110;
inline constexpr int kImapPort = 143;
inline constexpr int kUnprivilegedImapPort = 1143;
inline constexpr int kPop3sPort = 995;
inline constexpr int kUnprivilegedPop3sPort = 1995;
inline constexpr int kImapsPort = 993;
inline constexpr int kUnprivilegedImapsPort = 1993;

// What decides whether a process may bind a low port; an unknown part is missing.
struct PortPrivileges {
    unsigned effectiveUserId = 0;
    std::optional<std::uint64_t> effectiveCapabilities;  // CapEff of /proc/self/status
    std::optional<int> unprivilegedPortStart;            // ip_unprivileged_port_start
};

// Any thread, all of them.
// The capabilities decide when known; only without them does user id 0 stand for them. An
// unknown unprivileged start is the kernel's default, 1024.
bool MayBindPort(int port, const PortPrivileges& privileges);
int DefaultPop3Port(const PortPrivileges& privileges);
int DefaultImapPort(const PortPrivileges& privileges);
int DefaultPop3sPort(const PortPrivileges& privileges);
int DefaultImapsPort(const PortPrivileges& privileges);
// The CapEff line of a /proc/<pid>/status text; nothing when it is missing or not hexadecimal.
std::optional<std::uint64_t> ParseEffectiveCapabilities(std::string_view status);
// This process's privileges, read from /proc.
PortPrivileges ProcessPortPrivileges();

// The log line after a failed start on port, whose failure text says why; empty unless the system
// refused a port below 1024 for want of rights.
QString PrivilegedPortHint(int port, const QString& failure);

}  // namespace app
