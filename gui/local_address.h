#pragma once
// The machine's own IPv4 address, shown in the window so that a mail client on another machine
// knows where to reach the bridge.

#include <string>
#include <vector>

namespace app {

// Window thread (it waits for the resolver). The host name's address in dotted decimal form.
// A host name that resolves to a loopback address (Debian maps it to 127.0.1.1, which no other
// machine can reach) gives way to the first IPv4 address of an interface that is up and not
// loopback. Throws std::runtime_error when the host name cannot be read or resolves to nothing.
std::string GetLocalIP();

// The choice behind GetLocalIP: resolved unless it lies in 127.0.0.0/8, then the first of
// interfaceAddresses (IPv4 addresses of up, non-loopback interfaces, in the system's order), and
// with none of those, resolved after all. Any thread.
std::string ChooseLocalAddress(const std::string& resolved,
                               const std::vector<std::string>& interfaceAddresses);

}  // namespace app
