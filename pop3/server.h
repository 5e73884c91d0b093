#pragma once
// TIdPOP3Server: the POP3 session engine. The 15-entry command table, the greeting with its APOP
// challenge, each session's login state, and one event per command for the application's answers.
// Events run on the connection's thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pop3/command.h"

namespace pop3 {

class TIdPOP3Server : public TIdCmdTCPServer {
public:
    TIdPOP3Server();
    ~TIdPOP3Server() override;  // deactivates first

    std::function<void(TIdPOP3ServerContext& aContext, TIdPOP3ServerContext& aServerContext)>
        OnCheckUser;
    std::function<void(TIdCommand& aCmd, const std::string& aMailboxID, std::string& vUsersPassword)>
        OnAPOP;
    std::function<void(TIdCommand& aCmd, std::int32_t& oCount, std::int32_t& oSize)> OnStat;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnList;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnUIDL;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnRetrieve;
    std::function<void(TIdCommand& aCmd, std::int32_t AMsgNo)> OnDelete;
    std::function<void(TIdCommand& aCmd, std::int32_t aMsgNo, std::int32_t aLines)> OnTop;
    std::function<void(TIdCommand& aCmd)> OnReset;
    std::function<void(TIdCommand& aCmd)> OnQuit;
    std::function<void(TIdPOP3ServerContext& aContext, std::vector<std::string>& aCapabilities)>
        OnCAPA;

protected:
    void PrepareForActivation() override;
    void SendGreeting(TIdPOP3ServerContext& context) override;
};

}  // namespace pop3
