#pragma once
// ConnectionGate: how many connections the servers sharing it hold at once, and how many of them
// one address that is not this computer's own may hold before its client has logged in. The POP3
// and IMAP servers of a bridge share one gate, so that together they hold at most MaxConnections;
// a server alone makes its own. Clients on this computer (loopback, or one of its own addresses)
// are the bridge's normal users and may open as many as the total allows. Any thread.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/socket_address.h"

namespace net {

// Whether a client at peer, connected to the server's socket at local, runs on this computer:
// a loopback address, the socket's own address, or an address of one of the machine's interfaces.
bool IsThisComputersAddress(const base::SocketAddress& peer, const base::SocketAddress& local);

class ConnectionGate : public std::enable_shared_from_this<ConnectionGate> {
public:
    static constexpr std::size_t DefaultMaxConnections = 200;
    static constexpr std::size_t DefaultMaxUnauthenticatedPerAddress = 20;
    static constexpr std::string_view TooManyConnectionsText = "Too many connections. Try again later.";
    static constexpr std::string_view TooManyFromAddressText =
        "Too many connections from your address. Try again later.";

    using OwnAddressTest =
        std::function<bool(const base::SocketAddress& peer, const base::SocketAddress& local)>;

    enum class Refusal { None, Full, AddressFull };

    // An admitted connection's place; given back when released or destroyed. Used by the
    // connection's own thread (the listener's until the connection starts).
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        ~Place() { Release(); }

        // The client has logged in: the connection no longer counts against its address.
        void Authenticated();
        void Release();

    private:
        friend class ConnectionGate;
        Place(std::shared_ptr<ConnectionGate> gate, std::string address);

        std::shared_ptr<ConnectionGate> gate_;  // none: nothing held
        std::string address_;                   // empty: not counted against an address
    };

    struct Admission {
        Refusal refusal = Refusal::None;
        Place place;                    // held only when admitted
        bool fromThisComputer = false;  // the own-address test's verdict, when admitted
    };

    // Made by std::make_shared only: places keep their gate alive.
    ConnectionGate() = default;
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // Settings; any thread, taking effect for the next client.
    std::size_t MaxConnections() const;
    void SetMaxConnections(std::size_t count);
    std::size_t MaxUnauthenticatedPerAddress() const;
    void SetMaxUnauthenticatedPerAddress(std::size_t count);
    // IsThisComputersAddress unless replaced; a test can make loopback clients count as another
    // computer's, which it cannot be on a machine whose only network is loopback.
    void SetOwnAddressTest(OwnAddressTest test);

    // The listener's thread: a place for a client, or why there is none.
    Admission Admit(const base::SocketAddress& peer, const base::SocketAddress& local);

    // Any thread: the own-address test's verdict on a client, without admitting it.
    bool IsThisComputer(const base::SocketAddress& peer, const base::SocketAddress& local) const;

    std::size_t HeldCount() const;  // connections admitted and not yet released

    // What a refused client is told, without a status word or line end.
    static std::string_view RefusalText(Refusal refusal);

private:
    void LeaveAddress(const std::string& address);
    void Leave(const std::string& address);

    mutable std::mutex mutex_;
    std::size_t maxConnections_ = DefaultMaxConnections;                       // guarded by mutex_
    std::size_t maxPerAddress_ = DefaultMaxUnauthenticatedPerAddress;          // guarded by mutex_
    OwnAddressTest ownAddress_ = IsThisComputersAddress;                       // guarded by mutex_
    std::size_t held_ = 0;                                                     // guarded by mutex_
    std::map<std::string, std::size_t> unauthenticated_;                       // guarded by mutex_
};

}  // namespace net
