#pragma once
// A TIdPOP3Server whose handlers answer from a few message files held in memory, the way the
// application's answers do: the same reply lines, the message text of RETR and TOP, the same
// failures. Account "alice" / "secret", for USER/PASS and APOP.

#include <string>

#include "pop3/server.h"

namespace fuzzing {

inline const std::string kUser = "alice";
inline const std::string kPassword = "secret";

class FuzzMaildrop : public pop3::TIdPOP3Server {
public:
    // Binds the handlers and builds the command table, so that connections can be served without
    // ever activating (no listening socket).
    FuzzMaildrop();
};

}  // namespace fuzzing
