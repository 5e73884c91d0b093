#pragma once
// The bridge account: the one user name and password against which every login is checked.
// Set on the window's thread while the server is inactive; read on connection threads.

#include <string>

namespace delivery {

struct BridgeAccount {
    std::string UserName;
    std::string Password;

    bool IsComplete() const { return !UserName.empty() && !Password.empty(); }
    // True when a client can send both: printable ASCII without spaces, since commands are 7-bit
    // and USER and PASS take their first word only.
    bool IsSendable() const;
    // Exact comparison whose time does not depend on where the texts first differ.
    bool PasswordMatches(const std::string& candidate) const;
};

}  // namespace delivery
