#pragma once
// TIdPOP3ServerContext: one connection with its POP3 login state. The POP3 server makes one for
// every connection; used on that connection's thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "delivery/built_messages.h"
#include "net/tcp_context.h"

namespace pop3 {

class TIdPOP3ServerContext : public net::TIdContext {
public:
    using net::TIdContext::TIdContext;

    // The POP3 context of a connection of a POP3 server, whose every context is one.
    static TIdPOP3ServerContext& Of(net::TIdContext& context)
    {
        return static_cast<TIdPOP3ServerContext&>(context);
    }

    std::string Username;        // first parameter of the last USER that had one
    std::string Password;        // first parameter of the last PASS that had one
    bool Authenticated = false;
    std::string APOP3Challenge;  // the challenge sent in this connection's greeting
    int FailedLogins = 0;        // failed PASS and APOP commands on this connection
    bool SentMessage = false;    // the download tracker marked it (set by the tracker only)
    delivery::ReadAheadMark ReadAhead;  // how far this session's retrievals were read ahead

    // Reused by every RETR and TOP of the connection, so that answering one allocates nothing and
    // touches no fresh memory: a buffer of a megabyte made anew for every message cost more than
    // sending it.
    struct MessageBuffers {
        // What each keeps between replies at most: room for the largest write that sending a file
        // gathers, and for the pieces of a small message.
        static constexpr std::size_t kKeptWire = 2 * 1024 * 1024 + 64 * 1024;
        static constexpr std::size_t kKeptPiece = 256 * 1024;

        std::string Wire;       // the reply as it goes out
        std::string Piece;      // the message piece being encoded
        std::string NextPiece;  // the one read after it
        std::vector<std::size_t> DotLines;  // where a small message's lines get a "."

        // After a reply: emptied, and given back where one grew past what it keeps.
        void Clear()
        {
            ClearKeeping(Wire, kKeptWire);
            ClearKeeping(Piece, kKeptPiece);
            ClearKeeping(NextPiece, kKeptPiece);
            if (DotLines.capacity() > kKeptPiece / sizeof(std::size_t)) std::vector<std::size_t>().swap(DotLines);
        }

    private:
        static void ClearKeeping(std::string& buffer, std::size_t kept)
        {
            if (buffer.capacity() > kept) std::string().swap(buffer);
            else buffer.clear();
        }
    } Buffers;
};

}  // namespace pop3
