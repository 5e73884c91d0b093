#pragma once
// TIdContext: one accepted connection and the address of its client, as the TCP server knows it.
// Made when the connection is accepted and destroyed when its thread ends; used on that
// connection's thread only, except Connection().Interrupt().

#include <string>

#include "base/socket_address.h"
#include "base/unique_fd.h"
#include "net/connection_gate.h"
#include "net/tcp_connection.h"

namespace net {

class TIdContext {
public:
    TIdContext(base::UniqueFd socket, const base::SocketAddress& peer)
        : connection_(std::move(socket)), peer_(peer)
    {
    }
    virtual ~TIdContext() = default;
    TIdContext(const TIdContext&) = delete;
    TIdContext& operator=(const TIdContext&) = delete;

    TIdTCPConnection& Connection() { return connection_; }
    const TIdTCPConnection& Connection() const { return connection_; }

    // The client's address: "127.0.0.1:50432", "[::1]:50432"; "" for a local socket. Any thread.
    const std::string& PeerAddressText() const { return peerText_; }
    const base::SocketAddress& Peer() const { return peer_; }

    // Whether the client runs on this computer, as the server's gate tells it at admission.
    bool FromThisComputer() const { return fromThisComputer_; }

    // Connection thread: the client has logged in, so the connection no longer counts against its
    // address's limit of connections waiting for a login.
    void MarkAuthenticated() { place_.Authenticated(); }

    // The server's: the place the connection holds at its gate, taken before the connection runs
    // and left when it closes.
    void TakePlace(ConnectionGate::Place place, bool fromThisComputer)
    {
        place_ = std::move(place);
        fromThisComputer_ = fromThisComputer;
    }
    void LeavePlace() { place_.Release(); }

private:
    ConnectionGate::Place place_;
    TIdTCPConnection connection_;
    const base::SocketAddress peer_;
    const std::string peerText_ = peer_.Text();
    bool fromThisComputer_ = false;
};

}  // namespace net
