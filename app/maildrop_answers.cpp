// The window's names for the server's events: each forwards to the bridge controller or to its
// maildrop, which the controller binds to the server.
#include "app/main_window.h"

void TForm2::IdPOP3Server1Connect(pop3::TIdPOP3ServerContext& context) { controller_.Connected(context); }

void TForm2::IdPOP3Server1Disconnect(pop3::TIdPOP3ServerContext& context)
{
    controller_.Disconnected(context);
}

// The context is dropped, so the controller learns what failed but is not told on which
// connection.
void TForm2::IdPOP3Server1Exception(pop3::TIdPOP3ServerContext&, const std::exception& error)
{
    controller_.ConnectionFailed(error);
}

void TForm2::IdPOP3Server1ListenException(pop3::TIdListenerThread&, const std::exception& error)
{
    controller_.ListenFailed(error);
}

// Both parameters are contexts; only the second one reaches the maildrop.
void TForm2::IdPOP3Server1CheckUser(pop3::TIdPOP3ServerContext&, pop3::TIdPOP3ServerContext& aServerContext)
{
    Maildrop().CheckUser(aServerContext);
}

// vUsersPassword refers to the caller's own string and is passed straight on, not by way of a
// local copy.
void TForm2::IdPOP3Server1APOP(pop3::TIdCommand&, const std::string& aMailboxID, std::string& vUsersPassword)
{
    Maildrop().Apop(aMailboxID, vUsersPassword);
}

// The two integer references are not written here, and the maildrop gets only the command, so no
// figures travel back through them.
void TForm2::IdPOP3Server1Stat(pop3::TIdCommand& aCmd, std::int32_t&, std::int32_t&) { Maildrop().Stat(aCmd); }

void TForm2::IdPOP3Server1List(pop3::TIdCommand& aCmd, std::int32_t AMsgNo) { Maildrop().List(aCmd, AMsgNo); }

void TForm2::IdPOP3Server1UIDL(pop3::TIdCommand& aCmd, std::int32_t AMsgNo) { Maildrop().Uidl(aCmd, AMsgNo); }

void TForm2::IdPOP3Server1Retrieve(pop3::TIdCommand& aCmd, std::int32_t AMsgNo)
{
    Maildrop().Retrieve(aCmd, AMsgNo);
}

// The message number stops here; Delete has only aCmd to tell it which message is meant.
void TForm2::IdPOP3Server1Delete(pop3::TIdCommand& aCmd, std::int32_t) { Maildrop().Delete(aCmd); }

void TForm2::IdPOP3Server1Top(pop3::TIdCommand& aCmd, std::int32_t aMsgNo, std::int32_t aLines)
{
    Maildrop().Top(aCmd, aMsgNo, aLines);
}

void TForm2::IdPOP3Server1Reset(pop3::TIdCommand&) { Maildrop().Reset(); }

void TForm2::IdPOP3Server1Quit(pop3::TIdCommand& aCmd) { Maildrop().Quit(aCmd); }

// Adds nothing: the list stays as the server passed it.
void TForm2::IdPOP3Server1CAPA(pop3::TIdPOP3ServerContext&, std::vector<std::string>&) {}
