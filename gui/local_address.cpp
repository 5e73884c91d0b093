#include "gui/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>

#include "base/host_name.h"

namespace app {

namespace {

std::string DottedDecimal(const sockaddr* address)
{
    const in_addr ipv4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &ipv4, text, sizeof text);
    return text;
}

bool IsLoopback(const std::string& dotted)
{
    in_addr address {};
    return ::inet_pton(AF_INET, dotted.c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

std::string ResolvedAddress(const std::string& hostName)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw std::runtime_error("the host name does not resolve");
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    return DottedDecimal(found->ai_addr);
}

std::vector<std::string> UpInterfaceAddresses()
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(interfaces, ::freeifaddrs);
    std::vector<std::string> addresses;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const bool usable = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
                            (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK);
        if (usable) addresses.push_back(DottedDecimal(entry->ifa_addr));
    }
    return addresses;
}

}  // namespace

std::string ChooseLocalAddress(const std::string& resolved,
                               const std::vector<std::string>& interfaceAddresses)
{
    if (!IsLoopback(resolved) || interfaceAddresses.empty()) return resolved;
    return interfaceAddresses.front();
}

std::string GetLocalIP()
{
    const std::string resolved = ResolvedAddress(base::LocalHostName());
    if (!IsLoopback(resolved)) return resolved;
    return ChooseLocalAddress(resolved, UpInterfaceAddresses());
}

}  // namespace app
