/*
 * Counts the connections held in total and, per remote address, those not yet logged in. Admit
 * checks both limits and hands out a Place, which gives its share back in up to two steps: the
 * address count at login, the total at release. Clients on this computer carry an empty address
 * throughout, which means that only the total applies to them. One mutex guards the counts and
 * settings, and the own-address test is run without it.
 */
#include "net/connection_gate.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>
#include <utility>

namespace net {
namespace {

// When the system cannot list its interfaces, the answer is false and the client counts as a
// remote one.
bool IsInterfaceAddress(const std::string& host)
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return false;
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(interfaces, ::freeifaddrs);
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address.
        if (!entry->ifa_addr) continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        sockaddr_storage storage{};
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        std::memcpy(&storage, entry->ifa_addr, length);
        if (base::SocketAddress::From(storage, length).HostText() == host) return true;
    }
    return false;
}

}  // namespace

bool IsThisComputersAddress(const base::SocketAddress& peer, const base::SocketAddress& local)
{
    // The cheap comparisons come first, so the interfaces are listed only for a peer that neither
    // of them settles.
    if (peer.IsLoopback()) return true;
    const std::string host = peer.HostText();
    return host == local.HostText() || IsInterfaceAddress(host);
}

ConnectionGate::Place::Place(std::shared_ptr<ConnectionGate> gate, std::string address)
    : gate_(std::move(gate)), address_(std::move(address))
{
}

// Moving leaves other without a gate, so its destructor gives nothing back and the place is
// counted once.
ConnectionGate::Place::Place(Place&& other) noexcept
    : gate_(std::move(other.gate_)), address_(std::move(other.address_))
{
}

ConnectionGate::Place& ConnectionGate::Place::operator=(Place&& other) noexcept
{
    // Without this test, assigning a place to itself would release it.
    if (this != &other) {
        Release();
        gate_ = std::move(other.gate_);
        address_ = std::move(other.address_);
    }
    return *this;
}

void ConnectionGate::Place::Authenticated()
{
    if (!gate_ || address_.empty()) return;
    // Emptying address_ makes a second call do nothing and keeps Release from lowering the address
    // count again.
    gate_->LeaveAddress(std::exchange(address_, {}));
}

void ConnectionGate::Place::Release()
{
    if (!gate_) return;
    std::exchange(gate_, nullptr)->Leave(std::exchange(address_, {}));
}

std::size_t ConnectionGate::MaxConnections() const
{
    std::lock_guard lock(mutex_);
    return maxConnections_;
}

void ConnectionGate::SetMaxConnections(std::size_t count)
{
    std::lock_guard lock(mutex_);
    maxConnections_ = count;
}

std::size_t ConnectionGate::MaxUnauthenticatedPerAddress() const
{
    std::lock_guard lock(mutex_);
    return maxPerAddress_;
}

void ConnectionGate::SetMaxUnauthenticatedPerAddress(std::size_t count)
{
    std::lock_guard lock(mutex_);
    maxPerAddress_ = count;
}

void ConnectionGate::SetOwnAddressTest(OwnAddressTest test)
{
    std::lock_guard lock(mutex_);
    ownAddress_ = std::move(test);
}

std::size_t ConnectionGate::HeldCount() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

ConnectionGate::Admission ConnectionGate::Admit(const base::SocketAddress& peer,
                                                const base::SocketAddress& local)
{
    OwnAddressTest ownAddress;
    {
        std::lock_guard lock(mutex_);
        // A full gate refuses here, before the test that may be slow. The limit is checked again
        // below because other clients may have been admitted while the mutex was free.
        if (held_ >= maxConnections_) return {Refusal::Full, {}};
        ownAddress = ownAddress_;
    }
    // Outside the lock: it may ask the system for the interfaces' addresses.
    const std::string address = ownAddress(peer, local) ? std::string() : peer.HostText();
    std::lock_guard lock(mutex_);
    if (held_ >= maxConnections_) return {Refusal::Full, {}};
    if (!address.empty()) {
        // This creates an entry of 0 for a new address. With a limit of 20, a client that finds 19
        // is admitted and makes it 20, and the next is refused. With a limit of 0 the new entry is
        // removed again, so refused addresses do not pile up in the map.
        std::size_t& count = unauthenticated_[address];
        if (count >= maxPerAddress_) {
            if (count == 0) unauthenticated_.erase(address);
            return {Refusal::AddressFull, {}};
        }
        ++count;
    }
    ++held_;
    // The place shares ownership of the gate, so the gate outlives its servers while a connection
    // still holds a place.
    return {Refusal::None, Place(shared_from_this(), address), address.empty()};
}

bool ConnectionGate::IsThisComputer(const base::SocketAddress& peer,
                                    const base::SocketAddress& local) const
{
    OwnAddressTest ownAddress;
    {
        std::lock_guard lock(mutex_);
        ownAddress = ownAddress_;
    }
    return ownAddress(peer, local);
}

void ConnectionGate::LeaveAddress(const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto found = unauthenticated_.find(address);
    // An address is dropped at zero, which keeps the map to addresses with logins pending.
    if (found != unauthenticated_.end() && --found->second == 0) unauthenticated_.erase(found);
}

void ConnectionGate::Leave(const std::string& address)
{
    // LeaveAddress takes the mutex itself, so it must run before the lock below; the mutex is not
    // recursive.
    if (!address.empty()) LeaveAddress(address);
    std::lock_guard lock(mutex_);
    --held_;
}

std::string_view ConnectionGate::RefusalText(Refusal refusal)
{
    return refusal == Refusal::AddressFull ? TooManyFromAddressText : TooManyConnectionsText;
}

}  // namespace net
