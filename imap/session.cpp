/*
 * Holds one client's IMAP conversation over a mail archive whose messages are never changed.
 * Received bytes go to a reader, whose events pass through Handle to Dispatch, which tries the
 * handlers allowed in the present login state; a handler sends its untagged data first and its
 * tagged reply last. Logging in allows listing and selecting, and a successful SELECT or EXAMINE
 * sets the store and mailbox that FETCH, SEARCH and STORE then work on. FETCH and SEARCH share a
 * single loaded message, which is replaced when they need another one or more of the same one. A
 * message that cannot be read does not end the command: the rest is still served and the tagged
 * reply becomes NO.
 */
#include "imap/session.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "base/system_error.h"
#include "imap/mailbox_name.h"
#include "imap/response_format.h"
#include "imap/search.h"
#include "imap/search_text.h"
#include "imap/sequence_set.h"
#include "imap/server.h"
#include "pop3/errors.h"

namespace imap {
namespace {

// The greeting, the CAPABILITY command and the successful login reply all send this one string, so
// they cannot disagree.
constexpr std::string_view kCapabilities =
    "IMAP4rev1 LITERAL- SASL-IR IDLE ID NAMESPACE ENABLE UNSELECT CHILDREN AUTH=PLAIN";
// The answer to commands that would change mailboxes or messages. STORE is not refused with it,
// because flags are kept apart from the message files.
constexpr std::string_view kReadOnly = "[CANNOT] This archive is read-only";
// A logged-in client's commands may hold more (a search's literals), never a message to store.
constexpr std::size_t kMaxAuthenticatedCommand = 4 * 1024 * 1024;
// LIST's patterns together, with their reference: far beyond any folder path.
constexpr std::size_t kMaxPatterns = 1024;
// A FETCH response is sent whenever this much of it has been built.
constexpr std::size_t kSendThreshold = 256 * 1024;
// A message's text is kept for its next sections up to this size; a larger one is read again for
// each, so that a session holds little whatever the message's size.
constexpr std::size_t kKeptText = 1024 * 1024;

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // The cast to unsigned char is required: std::toupper has undefined behaviour for the negative
    // values a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return Upper(a) == Upper(b);
}

// Returns nullopt when the length is not a multiple of four or OpenSSL rejects the text.
// EVP_DecodeBlock writes three bytes for every four characters and counts the padding as data, so
// the padding is taken off afterwards: "AGEAYg==" has 8 characters and decodes to 6 bytes, and its
// two "=" leave 4.
std::optional<std::string> DecodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(length);
    // The test on size keeps the subtraction from wrapping below zero when there are more "="
    // signs than decoded bytes.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    out.resize(size);
    return out;
}

// LIST's wildcards: "*" matches anything, "%" anything but the separator. One row per pattern
// character over the name's prefixes, so the time is the product of their lengths whatever
// wildcards the pattern holds.
bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    std::vector<char> row(name.size() + 1, 0);  // row[j]: the pattern so far matches name[0, j)
    std::vector<char> next(name.size() + 1, 0);
    row[0] = 1;
    // With the name "a/b" the row starts as 1000. The pattern character "a" makes it 0100; a
    // following "%" leaves 0100, because it cannot pass the "/", so "a%" does not match; a
    // following "*" makes it 0111, so "a*" does.
    for (const char wildcard : pattern) {
        // The empty prefix stays matched only while the pattern so far consists of wildcards
        // alone, since those can match nothing.
        next[0] = (wildcard == '*' || wildcard == '%') && row[0];
        for (std::size_t j = 1; j <= name.size(); ++j) {
            const char c = name[j - 1];
            // For both wildcards row[j] is the case where the wildcard matches nothing, and next[j
            // - 1] the case where it takes in one more character.
            if (wildcard == '*')
                next[j] = row[j] || next[j - 1];
            else if (wildcard == '%')
                next[j] = row[j] || (next[j - 1] && c != '/');
            else
                next[j] = row[j - 1] && c == wildcard;
        }
        row.swap(next);
    }
    // Only the entry for the full name counts: a pattern that matches just a beginning of the name
    // fails here. An empty pattern matches only an empty name.
    return row[name.size()] != 0;
}

// Every mailbox name, and every folder above one that is not itself a mailbox.
struct ListedName {
    std::string name;
    // False for a folder that is known only because a mailbox lies below it; LIST marks it
    // \Noselect and LSUB leaves it out.
    bool selectable = false;
    bool hasChildren = false;
};

// A mailbox "a/b/c" adds "a", "a/b" and "a/b/c" to the set of all names, while only the last goes
// into the set of mailboxes. The sets merge folders shared by several mailboxes and give the
// result in sorted order.
std::vector<ListedName> ListedNames(const MailboxStore& store)
{
    std::set<std::string> mailboxes;
    std::set<std::string> all;
    for (const Mailbox& mailbox : store.Mailboxes()) {
        mailboxes.insert(mailbox.Name);
        for (std::size_t slash = mailbox.Name.find('/'); slash != std::string::npos;
             slash = mailbox.Name.find('/', slash + 1)) {
            all.insert(mailbox.Name.substr(0, slash));
        }
        all.insert(mailbox.Name);
    }
    std::vector<ListedName> names;
    for (const std::string& name : all) {
        const auto after = all.upper_bound(name);
        const bool children = after != all.end() && after->starts_with(name + "/");
        names.push_back({name, mailboxes.contains(name), children});
    }
    return names;
}

// Whether a section lies in the message's own header, so that reading the header is enough.
bool HeaderOnly(const Section& section)
{
    // The part number must be empty, because the header of a numbered part lies inside the
    // message's body and is not reached by a read that stops after the top header.
    return section.Part.empty() &&
           (section.text == Section::Text::Header || section.text == Section::Text::HeaderFields ||
            section.text == Section::Text::HeaderFieldsNot);
}

}  // namespace

// A message read for a FETCH or SEARCH: whole, or up to the end of its header; its text while
// small.
struct ImapSession::LoadedMessage {
    std::size_t index = 0;
    // What the load was asked for. A header-only load cannot serve a request for the whole
    // message, but a whole one serves both.
    bool whole = false;
    source::FileStamp stamp;
    MessageStructure structure;
    // Set only by a whole load of a message within kKeptText. When it is empty, octets outside a
    // kept header have to be read from the archive again.
    std::optional<std::string> text;
    std::optional<std::int64_t> delivered;  // as the archive keeps it

    // Takes the first that is available: the delivery time from the archive, the message's own
    // Date header if it parses, and last the file's modification time. Nothing beyond the top
    // header is needed, so a header-only load is enough.
    DateTime InternalDate() const
    {
        if (delivered) return {*delivered, 0};
        const auto date = HeaderValue(structure.Header(structure.Top()), "Date");
        if (const auto parsed = date ? ParseDate(*date) : std::nullopt) return *parsed;
        return {stamp.ModifiedSeconds, 0};
    }

    // The octets [start, start + size) when they are held: the kept text, or a kept header.
    std::optional<std::string_view> Held(const MimePart& part, std::uint64_t start,
                                         std::uint64_t size) const
    {
        // The kept text begins at the message's first octet, so the message's offsets can be used
        // in it directly. The view returned points into this object and must not be used after
        // Load has replaced it.
        if (text && start + size <= text->size()) {
            return std::string_view(*text).substr(static_cast<std::size_t>(start),
                                                  static_cast<std::size_t>(size));
        }
        // The range must lie completely within the part's header, and its offset is made relative
        // to the part. For a part starting at 500 with its body at 620, a request for 50 octets
        // from 520 becomes substr(20, 50); a request for 150 from there would end at 670 and is
        // not held.
        if (part.HeaderKept && start >= part.Start && start + size <= part.BodyStart) {
            return std::string_view(part.Header)
                .substr(static_cast<std::size_t>(start - part.Start),
                        static_cast<std::size_t>(size));
        }
        return std::nullopt;
    }
};

// Presents one message of the selected mailbox to the search criteria and reads it only when
// asked. Number, UID and flags come from the store; the header and the internal date load the
// header; only a body search loads the whole message. It refers to the session and uses its single
// loaded message, so it must not outlive the SEARCH command that made it.
class ImapSession::Target : public SearchTarget {
public:
    Target(ImapSession& session, std::size_t index) : session_(session), index_(index) {}

    // Indices count from zero in this code and IMAP message numbers from one.
    std::uint32_t Number() const override { return static_cast<std::uint32_t>(index_ + 1); }
    std::uint32_t Uid() const override { return session_.store_->Uid(session_.selected_, index_); }
    std::uint32_t Largest() const override
    {
        return static_cast<std::uint32_t>(session_.store_->Count(session_.selected_));
    }
    std::uint32_t LastUid() const override { return session_.store_->LastUid(session_.selected_); }
    FlagSet Flags() const override { return session_.store_->Flags(session_.selected_, index_); }
    std::uint64_t Size() const override { return ImapSize(Entry()); }
    std::string_view Header() override
    {
        // The header belongs to the session's loaded message, so the result must not be kept
        // across a later load. BodyContains on this same message can cause one, when only the
        // header had been read before.
        const LoadedMessage& message = session_.Load(index_, false);
        return message.structure.Header(message.structure.Top());
    }
    bool BodyContains(std::string_view text) override
    {
        // The structure says which octets to search, and the callback delivers them, from memory
        // if they are held and otherwise through a new stream over the message. A message too
        // large to keep can therefore be searched without holding its text.
        const LoadedMessage& message = session_.Load(index_, true);
        const MimePart& top = message.structure.Top();
        return BodyTextContains(message.structure, text,
                                [&](std::uint64_t start, std::uint64_t size, const PieceSink& sink) {
                                    if (const auto held = message.Held(top, start, size))
                                        return sink(*held);
                                    MessageStream(Entry()).SendRange(start, size, sink);
                                });
    }
    DateTime InternalDate() override { return session_.Load(index_, false).InternalDate(); }

private:
    const source::MessageEntry& Entry() const
    {
        return session_.store_->Mailboxes()[session_.selected_].Entries[index_];
    }

    ImapSession& session_;
    std::size_t index_;
};

ImapSession::ImapSession(ImapServer& server, pop3::TIdContext& context)
    : server_(server), context_(context)
{
}

// Defined here rather than in the header because destroying loaded_ needs the complete
// LoadedMessage type.
ImapSession::~ImapSession() = default;

// The bridge is stopping: a long command ends where it is, with no reply, as the connection does.
bool ImapSession::Stopping() const
{
    return !server_.Active();
}

// All output goes through here, so the client gets it in the order the handlers produce it. A
// handler that holds text in a buffer must send that before anything that follows it.
void ImapSession::Send(std::string_view bytes)
{
    context_.Connection().WriteExact(bytes);
}

void ImapSession::Reply(const std::string& tag, std::string_view status, std::string_view text)
{
    Send(tag + " " + std::string(status) + " " + std::string(text) + "\r\n");
}

void ImapSession::Untagged(std::string_view text)
{
    Send("* " + std::string(text) + "\r\n");
}

void ImapSession::Greet()
{
    Untagged("OK [CAPABILITY " + std::string(kCapabilities) + "] Mailferry IMAP ready");
}

// The bytes may hold a fragment of a command or several commands at once, so the reader is drained
// until it has no further event and keeps the remainder for the next call. Checking the connection
// on each turn stops commands queued behind a LOGOUT from being run.
void ImapSession::Receive(std::string_view bytes)
{
    reader_.Append(bytes);
    while (context_.Connection().Connected()) {
        auto event = reader_.Next();
        if (!event) return;
        Handle(*event);
    }
}

void ImapSession::Handle(ReaderEvent& event)
{
    switch (event.kind) {
        case ReaderEvent::Kind::LiteralWanted:
            // The client holds back the literal's octets until it sees this line. The command
            // itself arrives as a later event, once it is complete.
            Send("+ Ready for literal data\r\n");
            return;
        case ReaderEvent::Kind::Bad:
            Reply(event.tag, "BAD", event.text);
            return;
        case ReaderEvent::Kind::Line:
            // Raw lines come only after ReadNextLineWhole was called, that is, during IDLE or
            // AUTHENTICATE.
            HandleLine(event.text);
            return;
        case ReaderEvent::Kind::Command:
            Dispatch(event.command);
            return;
        case ReaderEvent::Kind::Close:
            // The BYE has to be sent before the disconnect, which also ends the loop in Receive.
            Untagged("BYE " + event.text);
            context_.Connection().Disconnect();
            return;
    }
}

// The line answers whichever command is waiting for one. Its tag is taken out first, so the wait
// ends whatever the line holds: a wrong answer to IDLE gets BAD and is not run as a command.
void ImapSession::HandleLine(const std::string& line)
{
    if (idleTag_) {
        const std::string tag = *std::exchange(idleTag_, std::nullopt);
        if (EqualNoCase(line, "DONE"))
            Reply(tag, "OK", "IDLE terminated");
        else
            Reply(tag, "BAD", "Expected DONE");
        return;
    }
    if (authenticateTag_) {
        const std::string tag = *std::exchange(authenticateTag_, std::nullopt);
        // A lone "*" is how an IMAP client cancels an authentication exchange; it is not base64.
        if (line == "*")
            Reply(tag, "BAD", "Authentication cancelled");
        else
            FinishPlain(tag, line);
    }
}

void ImapSession::Dispatch(const Command& command)
{
    // Each dispatcher returns false without having sent anything when it does not know the
    // command, so the next one can be tried and exactly one of them answers.
    if (DispatchAnyState(command)) return;
    bool handled = false;
    switch (state_) {
        case State::NotAuthenticated:
            handled = DispatchNotAuthenticated(command);
            break;
        case State::Selected:
            // "a7 UID FETCH 1:5 FLAGS" becomes the command FETCH with the same tag a7 and the
            // arguments "1:5 FLAGS", run with byUid set. The inner name arrives as an ordinary
            // argument, so it is upper-cased here before it is compared. A UID without a usable
            // inner name falls through to the BAD replies at the end.
            if (command.Name == "UID" && !command.Arguments.empty() &&
                command.Arguments[0].kind == Token::Kind::Atom) {
                Command inner{command.Tag,
                              Upper(command.Arguments[0].text),
                              {command.Arguments.begin() + 1, command.Arguments.end()}};
                if (!DispatchSelected(inner, true))
                    Reply(command.Tag, "BAD", "Unknown UID command");
                return;
            }
            // A selected session may still use the commands of the authenticated state, such as
            // LIST or another SELECT.
            handled = DispatchSelected(command, false) || DispatchAuthenticated(command);
            break;
        case State::Authenticated:
            handled = DispatchAuthenticated(command);
            break;
    }
    if (handled) return;
    // Used only to choose the wording of the BAD reply: a command that exists but does not fit the
    // present state, such as a second LOGIN, is told apart from an unknown one.
    static const std::set<std::string> known = {
        "LOGIN",     "AUTHENTICATE", "SELECT",    "EXAMINE", "LIST",   "LSUB",     "STATUS",
        "FETCH",     "SEARCH",       "STORE",     "UID",     "CLOSE",  "UNSELECT", "CHECK",
        "EXPUNGE",   "COPY",         "MOVE",      "APPEND",  "CREATE", "DELETE",   "RENAME",
        "SUBSCRIBE", "UNSUBSCRIBE",  "NAMESPACE", "IDLE",    "ENABLE", "STARTTLS"};
    if (known.contains(command.Name))
        Reply(command.Tag, "BAD", "Command not allowed now");
    else
        Reply(command.Tag, "BAD", "Unknown command " + command.Name);
}

bool ImapSession::DispatchAnyState(const Command& command)
{
    const std::string& name = command.Name;
    if (name == "CAPABILITY") {
        Untagged("CAPABILITY " + std::string(kCapabilities));
        Reply(command.Tag, "OK", "CAPABILITY completed");
    } else if (name == "NOOP") {
        Reply(command.Tag, "OK", "NOOP completed");
    } else if (name == "LOGOUT") {
        // IMAP wants the BYE before the tagged OK, and both must be written before the connection
        // is closed.
        Untagged("BYE Logging out");
        Reply(command.Tag, "OK", "LOGOUT completed");
        context_.Connection().Disconnect();
    } else if (name == "ID") {
        Untagged("ID (\"name\" \"Mailferry\")");
        Reply(command.Tag, "OK", "ID completed");
    } else {
        return false;
    }
    return true;
}

bool ImapSession::DispatchNotAuthenticated(const Command& command)
{
    if (command.Name == "LOGIN")
        Login(command);
    else if (command.Name == "AUTHENTICATE")
        Authenticate(command);
    else if (command.Name == "STARTTLS")
        Reply(command.Tag, "NO", "TLS is not offered");
    else
        return false;
    return true;
}

bool ImapSession::DispatchAuthenticated(const Command& command)
{
    const std::string& name = command.Name;
    if (name == "SELECT" || name == "EXAMINE") {
        Select(command, name == "EXAMINE");
    } else if (name == "LIST" || name == "LSUB") {
        List(command, name == "LSUB");
    } else if (name == "STATUS") {
        Status(command);
    } else if (name == "NAMESPACE") {
        Untagged("NAMESPACE ((\"\" \"/\")) NIL NIL");
        Reply(command.Tag, "OK", "NAMESPACE completed");
    } else if (name == "SUBSCRIBE" || name == "UNSUBSCRIBE") {
        // Nothing is stored, since LSUB reports every mailbox as subscribed in any case.
        Reply(command.Tag, "OK", name + " completed");
    } else if (name == "ENABLE") {
        // The empty list tells the client that none of the extensions it named was turned on.
        Untagged("ENABLED");
        Reply(command.Tag, "OK", "ENABLE completed");
    } else if (name == "IDLE") {
        // The tag is kept for HandleLine, which completes the command. The client ends IDLE with a
        // bare DONE that has no tag, so the reader must be switched to a raw line before it looks
        // at more input.
        idleTag_ = command.Tag;
        reader_.ReadNextLineWhole();
        Send("+ idling\r\n");
    } else if (name == "CREATE" || name == "DELETE" || name == "RENAME" || name == "APPEND") {
        Reply(command.Tag, "NO", kReadOnly);
    } else {
        return false;
    }
    return true;
}

bool ImapSession::DispatchSelected(const Command& command, bool byUid)
{
    const std::string& name = command.Name;
    if (name == "FETCH") {
        Fetch(command, command.Arguments, byUid);
    } else if (name == "SEARCH") {
        Search(command, command.Arguments, byUid);
    } else if (name == "STORE") {
        Store(command, command.Arguments, byUid);
    } else if (name == "COPY" || name == "MOVE" || name == "EXPUNGE") {
        Reply(command.Tag, "NO", kReadOnly);
    } else if (byUid) {
        // The commands below have no UID form, so this test must stay between them and those
        // above. Dispatch then answers with "Unknown UID command".
        return false;
    } else if (name == "CHECK") {
        Reply(command.Tag, "OK", "CHECK completed");
    } else if (name == "CLOSE" || name == "UNSELECT") {
        // Leaving the state together with the store keeps the rule that store_ is set whenever the
        // session is Selected. CLOSE and UNSELECT can be treated alike because no message is ever
        // expunged.
        state_ = State::Authenticated;
        store_.reset();
        loaded_.reset();
        Reply(command.Tag, "OK", name + " completed");
    } else {
        return false;
    }
    return true;
}

void ImapSession::Login(const Command& command)
{
    const auto& arguments = command.Arguments;
    if (arguments.size() != 2 || !arguments[0].IsAString() || !arguments[1].IsAString()) {
        Reply(command.Tag, "BAD", "LOGIN expects a user name and a password");
        return;
    }
    LoginChecked(command.Tag, arguments[0].text, arguments[1].text);
}

void ImapSession::Authenticate(const Command& command)
{
    const auto& arguments = command.Arguments;
    // Up to two arguments are accepted: the mechanism and, under SASL-IR, the client's response on
    // the same line.
    if (arguments.empty() || arguments.size() > 2 || !EqualNoCase(arguments[0].text, "PLAIN")) {
        Reply(command.Tag, "NO", "Only AUTHENTICATE PLAIN is offered");
        return;
    }
    if (arguments.size() == 2) {
        // A lone "=" is how SASL-IR writes an empty response, so it must not go to the base64
        // decoder as it stands.
        FinishPlain(command.Tag, arguments[1].text == "=" ? "" : arguments[1].text);
        return;
    }
    // Without an initial response the exchange takes another line. The tag waits for HandleLine,
    // and the reader is told to pass that line on unparsed, because it is bare base64 and not a
    // tagged command.
    authenticateTag_ = command.Tag;
    reader_.ReadNextLineWhole();
    Send("+ \r\n");
}

// A PLAIN response is an authorisation name, a user and a password separated by NUL bytes. For NUL
// "a" NUL "b" the separators are at 0 and 2, which gives an empty authorisation name, the user "a"
// and the password "b".
void ImapSession::FinishPlain(const std::string& tag, std::string_view base64)
{
    const auto decoded = DecodeBase64(base64);
    const std::size_t first = decoded ? decoded->find('\0') : std::string::npos;
    // When there is no first separator, or nothing was decoded, npos is carried on; searching from
    // npos + 1 would wrap round to position 0. The one test below then covers every malformed
    // case.
    const std::size_t second = first == std::string::npos ? first : decoded->find('\0', first + 1);
    if (second == std::string::npos) {
        Reply(tag, "BAD", "Invalid PLAIN response");
        return;
    }
    const std::string authorise = decoded->substr(0, first);
    const std::string user = decoded->substr(first + 1, second - first - 1);
    const std::string password = decoded->substr(second + 1);
    // The authorisation name may be left out or repeat the user. Any other value asks to act as
    // somebody else and is refused before the password is checked.
    if (!authorise.empty() && authorise != user) {
        Reply(tag, "NO", "[AUTHORIZATIONFAILED] Cannot act as another user");
        return;
    }
    LoginChecked(tag, user, password);
}

// The common end of LOGIN and AUTHENTICATE, so that the waiting, the delay and the count of
// failures apply to both in the same way.
void ImapSession::LoginChecked(const std::string& tag, const std::string& user,
                               const std::string& password)
{
    pop3::TIdTCPConnection& connection = context_.Connection();
    // Attempts wait here according to the peer they come from. The connection's token can break
    // off the wait; the turn is then empty and the exception ends the session without a reply.
    pop3::LoginLimiter::Turn turn =
        server_.Logins()->WaitForTurn(context_.Peer(), connection.InterruptToken());
    if (!turn) throw pop3::EIdConnClosedGracefully();
    // If no CheckLogin callback is set, every login is refused.
    if (server_.CheckLogin && server_.CheckLogin(user, password)) {
        turn.Succeeded();
        // Only from here on does the session get the longer allowances: the idle timeout for
        // logged-in clients and the larger command size. Until then it keeps the limits it started
        // with.
        state_ = State::Authenticated;
        context_.MarkAuthenticated();
        connection.SetReadTimeout(server_.AuthenticatedIdleTimeout());
        reader_.SetMaxCommand(kMaxAuthenticatedCommand);
        Reply(tag, "OK", "[CAPABILITY " + std::string(kCapabilities) + "] Logged in");
        return;
    }
    turn.Failed();
    if (server_.OnLoginFailed) server_.OnLoginFailed(user, context_.PeerAddressText());
    // The refusal is held back for the configured delay, which slows down the guessing of
    // passwords over one connection.
    context_.Connection().Pause(server_.LoginFailureDelay());
    Reply(tag, "NO", "[AUTHENTICATIONFAILED] Invalid user name or password");
    // Counts over the whole connection, whatever user names were tried. The attempt that reaches
    // the limit still gets its tagged NO before the BYE.
    if (++failedLogins_ >= ImapServer::MaxFailedLogins) {
        Untagged("BYE Too many failed logins");
        context_.Connection().Disconnect();
    }
}

// LIST [(options)] reference pattern-or-patterns [RETURN (options)]; options are accepted and
// every mailbox counts as subscribed.
void ImapSession::List(const Command& command, bool subscribedOnly)
{
    // A copy, because the optional parts are removed from it until only the reference and the
    // pattern remain.
    std::vector<Token> arguments = command.Arguments;
    if (!arguments.empty() && arguments.front().kind == Token::Kind::List)
        arguments.erase(arguments.begin());
    // For example, the four arguments "" "*" RETURN (CHILDREN) are cut down to the first two.
    if (arguments.size() == 4 && EqualNoCase(arguments[2].text, "RETURN")) arguments.resize(2);
    if (arguments.size() != 2 || !arguments[0].IsAString()) {
        Reply(command.Tag, "BAD", "LIST expects a reference and a mailbox pattern");
        return;
    }
    std::vector<std::string> patterns;
    if (arguments[1].kind == Token::Kind::List) {
        for (const Token& item : arguments[1].items) patterns.push_back(item.text);
    } else {
        patterns.push_back(arguments[1].text);
    }
    // The reference is counted once for each pattern, since it is put in front of each when
    // matching: a reference of 10 bytes with 3 patterns of 5 counts as 45. The limit bounds the
    // work done for every listed name.
    std::size_t patternBytes = 0;
    for (const std::string& pattern : patterns)
        patternBytes += arguments[0].text.size() + pattern.size();
    if (patternBytes > kMaxPatterns) {
        Reply(command.Tag, "BAD", "Mailbox pattern too long");
        return;
    }
    const std::string response = subscribedOnly ? "LSUB" : "LIST";
    // By IMAP's rules an empty pattern does not ask for mailboxes but for the hierarchy separator,
    // which is answered with an empty name.
    if (patterns.size() == 1 && patterns[0].empty()) {
        Untagged(response + " (\\Noselect) \"/\" \"\"");
        Reply(command.Tag, "OK", response + " completed");
        return;
    }
    // Holding the pointer keeps this one store in use for the whole listing.
    const std::shared_ptr<MailboxStore> store = server_.Store();
    std::string out;
    for (const ListedName& listed : ListedNames(*store)) {
        if (Stopping()) return;
        if (subscribedOnly && !listed.selectable) continue;
        const bool matches =
            std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
                // The reference and pattern are joined first and decoded as one name. A pattern
                // that cannot be decoded matches nothing, but the other patterns still count.
                const auto decoded = DecodeMailboxName(arguments[0].text + pattern);
                if (!decoded) return false;
                const bool inbox = listed.name == kInbox;
                // The pattern is tried as written and in its canonical form. The inbox is also
                // tried against the upper-cased pattern, because its name ignores case in IMAP, so
                // that a partial pattern such as "inb*" finds it.
                return MatchesPattern(listed.name, *decoded) ||
                       MatchesPattern(listed.name, CanonicalMailboxName(*decoded)) ||
                       (inbox && MatchesPattern(listed.name, Upper(*decoded)));
            });
        if (!matches) continue;
        std::string attributes = listed.selectable ? "" : "\\Noselect ";
        attributes += listed.hasChildren ? "\\HasChildren" : "\\HasNoChildren";
        out += "* " + response + " (" + attributes + ") \"/\" ";
        AppendString(out, EncodeMailboxName(listed.name));
        out += "\r\n";
    }
    Send(out);
    Reply(command.Tag, "OK", response + " completed");
}

void ImapSession::Status(const Command& command)
{
    const auto& arguments = command.Arguments;
    if (arguments.size() != 2 || !arguments[0].IsAString() ||
        arguments[1].kind != Token::Kind::List) {
        Reply(command.Tag, "BAD", "STATUS expects a mailbox and a list of items");
        return;
    }
    // Works on the server's present store and leaves the session's selection alone, so STATUS can
    // be asked about any mailbox while another is selected.
    const std::shared_ptr<MailboxStore> store = server_.Store();
    const auto name = DecodeMailboxName(arguments[0].text);
    const auto mailbox = name ? store->Find(*name) : std::nullopt;
    if (!mailbox) {
        Reply(command.Tag, "NO", "[NONEXISTENT] No such mailbox");
        return;
    }
    // Done before anything is counted, as in Select, so that the unseen count is taken with these
    // flags in place.
    store->ReadHeaderFlags(*mailbox);
    std::string items;
    for (const Token& item : arguments[1].items) {
        const std::string key = Upper(item.text);
        std::size_t value = 0;
        if (key == "MESSAGES")
            value = store->Count(*mailbox);
        else if (key == "UIDNEXT")
            value = store->UidNext(*mailbox);
        else if (key == "UIDVALIDITY")
            value = store->UidValidity(*mailbox);
        else if (key == "UNSEEN")
            value = store->UnseenCount(*mailbox);
        else if (key == "RECENT")
            value = 0;
        else {
            // Nothing has been sent at this point, so an unknown item refuses the whole command
            // and leaves no partial STATUS response behind.
            Reply(command.Tag, "BAD", "Unknown STATUS item " + item.text);
            return;
        }
        if (!items.empty()) items += ' ';
        items += key + " " + std::to_string(value);
    }
    std::string out = "* STATUS ";
    // The name goes back as the client sent it, still in its encoded form, so the client can match
    // the answer to its request.
    AppendString(out, arguments[0].text);
    Send(out + " (" + items + ")\r\n");
    Reply(command.Tag, "OK", "STATUS completed");
}

void ImapSession::Select(const Command& command, bool readOnly)
{
    if (command.Arguments.size() != 1 || !command.Arguments[0].IsAString()) {
        Reply(command.Tag, "BAD", "SELECT expects a mailbox");
        return;
    }
    // The old mailbox is given up before the new one is looked for: as IMAP requires, a SELECT
    // that fails leaves nothing selected. A malformed command has returned above and leaves the
    // selection as it was.
    state_ = State::Authenticated;
    store_.reset();
    // A loaded message is known only by its index, so one kept from the former mailbox would be
    // taken for the message with the same index in the new one.
    loaded_.reset();
    const std::shared_ptr<MailboxStore> store = server_.Store();
    const auto name = DecodeMailboxName(command.Arguments[0].text);
    const auto mailbox = name ? store->Find(*name) : std::nullopt;
    if (!mailbox) {
        Reply(command.Tag, "NO", "[NONEXISTENT] No such mailbox");
        return;
    }
    store->ReadHeaderFlags(*mailbox);
    // The session holds on to this store until the selection ends. Later commands use it rather
    // than asking the server again, so their message indices keep referring to the same list.
    store_ = store;
    selected_ = *mailbox;
    readOnly_ = readOnly;
    // Set only when the store, the mailbox and the read-only mark are all in place, because the
    // handlers of this state use them without checking.
    state_ = State::Selected;
    const std::size_t count = store->Count(*mailbox);
    std::string out = "* " + std::to_string(count) + " EXISTS\r\n* 0 RECENT\r\n";
    out += "* FLAGS " + std::string(kFlagNames) + "\r\n";
    // An empty list tells the client that no flag can be changed permanently, which is how STORE
    // and SetsSeen behave after EXAMINE.
    out += "* OK [PERMANENTFLAGS " + std::string(readOnly ? "()" : kFlagNames) + "] Flags kept\r\n";
    if (const auto unseen = store->FirstUnseen(*mailbox)) {
        out += "* OK [UNSEEN " + std::to_string(*unseen) + "] First unseen message\r\n";
    }
    out += "* OK [UIDVALIDITY " + std::to_string(store->UidValidity(*mailbox)) + "] UIDs valid\r\n";
    out += "* OK [UIDNEXT " + std::to_string(store->UidNext(*mailbox)) + "] Predicted next UID\r\n";
    Send(out);
    Reply(command.Tag, "OK", (readOnly ? "[READ-ONLY] " : "[READ-WRITE] ") + command.Name + " completed");
}

// Goes through the mailbox and not through the set, so the indices come out ascending and without
// duplicates, numbers of absent messages are passed over, and a huge range costs no more than the
// mailbox has messages. In a mailbox of 5, "2,4:*" gives the indices 1, 3 and 4.
std::vector<std::size_t> ImapSession::Resolve(const std::string& text, bool byUid) const
{
    const auto set = SequenceSet::Parse(text);
    std::vector<std::size_t> indices;
    const std::size_t count = store_->Count(selected_);
    // Text that does not parse gives the same empty result as a set that matches nothing, so
    // callers check the syntax first in order to answer BAD.
    if (!set) return indices;
    // The value that "*" stands for: the highest UID for UID commands, otherwise the number of
    // messages.
    const std::uint32_t last = byUid ? store_->LastUid(selected_) : static_cast<std::uint32_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t value = byUid ? store_->Uid(selected_, i) : static_cast<std::uint32_t>(i + 1);
        if (set->Contains(value, last)) indices.push_back(i);
    }
    return indices;
}

// On failure this sends the tagged NO itself, so the caller must return without another reply. The
// flags stay set in the store; only saving them has failed.
bool ImapSession::SaveFlags(const std::string& tag)
{
    try {
        store_->Save(selected_);
        return true;
    } catch (const base::SystemError& error) {
        Reply(tag, "NO", std::string("[UNAVAILABLE] Flags are set but cannot be kept: ") + error.what());
        return false;
    }
}

// Returns the session's one loaded message, reading it first if what is held does not suffice. A
// call that has to read destroys the message held before, and with it every reference and view
// into it.
ImapSession::LoadedMessage& ImapSession::Load(std::size_t index, bool whole)
{
    if (loaded_ && loaded_->index == index && (loaded_->whole || !whole)) return *loaded_;
    const source::MessageEntry& entry = store_->Mailboxes()[selected_].Entries[index];
    // Dropped before the read, so two messages are never held at once and a read that throws
    // leaves nothing loaded.
    loaded_.reset();
    auto message = std::make_unique<LoadedMessage>();
    message->index = index;
    message->whole = whole;
    message->delivered = entry.Source->DeliveredAt();
    std::string text;
    bool keep = whole;
    MessageStructure& structure = message->structure;
    message->stamp = ReadMessageText(entry, [&](std::string_view piece) {
        structure.Feed(piece);
        // Tested before the piece is added, so the kept text never exceeds the limit: with
        // 1,000,000 bytes held, a piece of 65,536 would pass 1,048,576 and the text is given up.
        // Swapping with an empty string releases the memory, which clear() need not do. The
        // structure is still fed to the end.
        if (keep && text.size() + piece.size() > kKeptText) {
            keep = false;
            std::string().swap(text);
        }
        if (keep) text += piece;
        // Returning false asks for no more pieces: when the server is stopping, or when only the
        // header is wanted and has been read.
        return !Stopping() && (whole || !structure.HeaderRead());
    });
    structure.Finish();
    if (keep) message->text = std::move(text);
    loaded_ = std::move(message);
    return *loaded_;
}

// The first failure is kept for the tagged reply, numbered from one as the client counts; the
// server's callback is told of each one, with the index counted from zero.
void ImapSession::ReadFailed(std::size_t index, const source::MessageReadError& error)
{
    if (readFailure_.empty())
        readFailure_ = "Cannot read message " + std::to_string(index + 1) + ": " + error.what();
    const Mailbox& mailbox = store_->Mailboxes()[selected_];
    if (server_.OnMessageFailed)
        server_.OnMessageFailed(mailbox.Name, index, mailbox.Entries[index].Path(), error.what());
}

std::string ImapSession::FailureText()
{
    // The general wording covers a failure noted without an error text, such as a stream that
    // ended short after its length had been announced.
    std::string text = "[UNAVAILABLE] " + (readFailure_.empty() ? "Some messages could not be read" : readFailure_);
    readFailure_.clear();
    return text;
}

// Reading the body marks a message as seen, unless the client asked with PEEK or opened the
// mailbox by EXAMINE. RFC822.HEADER is not in the list, because it never sets the flag.
bool ImapSession::SetsSeen(const FetchItem& item) const
{
    const bool body = item.kind == FetchItem::Kind::BodySection ||
                      item.kind == FetchItem::Kind::Rfc822 ||
                      item.kind == FetchItem::Kind::Rfc822Text;
    return body && !item.peek && !readOnly_;
}

void ImapSession::Fetch(const Command& command, const std::vector<Token>& arguments, bool byUid)
{
    if (arguments.size() != 2 || arguments[0].kind != Token::Kind::Atom ||
        !SequenceSet::Parse(arguments[0].text)) {
        Reply(command.Tag, "BAD", "FETCH expects a sequence set and items");
        return;
    }
    auto items = ParseFetchItems(arguments[1]);
    if (!items) {
        Reply(command.Tag, "BAD", "Invalid FETCH items");
        return;
    }
    const auto hasKind = [&items](FetchItem::Kind kind) {
        return std::any_of(items->begin(), items->end(),
                           [kind](const FetchItem& i) { return i.kind == kind; });
    };
    // The response to UID FETCH must carry the UID even if the client did not ask for it; an item
    // the client did name is not added twice.
    if (byUid && !hasKind(FetchItem::Kind::Uid))
        items->insert(items->begin(), {FetchItem::Kind::Uid, {}, false, {}});
    const bool setsSeen = std::any_of(items->begin(), items->end(),
                                      [this](const FetchItem& i) { return SetsSeen(i); });
    // Adds the flags to the response, so the client learns of a \Seen that its own request has
    // set.
    if (setsSeen && !hasKind(FetchItem::Kind::Flags))
        items->push_back({FetchItem::Kind::Flags, {}, false, {}});
    bool failed = false;
    for (const std::size_t index : Resolve(arguments[0].text, byUid)) {
        if (Stopping()) return;
        FetchMessage(index, *items, failed);
    }
    // Saved once after all messages and not for each. If that fails, SaveFlags has already sent
    // the tagged reply.
    if (setsSeen && !SaveFlags(command.Tag)) return;
    if (failed)
        Reply(command.Tag, "NO", FailureText());
    else
        Reply(command.Tag, "OK", command.Name + " completed");
}

// The message is read before anything of its response goes out, so that a message that cannot be
// read is left out of the responses (the tagged reply says so) rather than cut short.
void ImapSession::FetchMessage(std::size_t index, const std::vector<FetchItem>& items, bool& failed)
{
    try {
        PrepareFetch(index, items);
    } catch (const source::MessageReadError& error) {
        ReadFailed(index, error);
        failed = true;
        return;
    }
    // Done after the message has been read and before the response is built: an unreadable message
    // is not marked as seen, and a FLAGS item in this response already shows the new flag.
    for (const FetchItem& item : items) {
        if (SetsSeen(item))
            store_->SetFlags(selected_, index, store_->Flags(selected_, index) | kSeen);
    }
    std::string out = "* " + std::to_string(index + 1) + " FETCH (";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        AppendItem(out, index, items[i], failed);
        // Checked between items, so a response with many sections does not pile up in memory.
        // Clearing the buffer is harmless because items only append to it.
        if (out.size() >= kSendThreshold) {
            Send(out);
            out.clear();
        }
    }
    Send(out + ")\r\n");
}

// Works out the most that any item needs and loads it once. Without this, an ENVELOPE followed by
// a body section would read the header first and then the whole message again.
void ImapSession::PrepareFetch(std::size_t index, const std::vector<FetchItem>& items)
{
    using Kind = FetchItem::Kind;
    bool header = false;
    bool whole = false;
    for (const FetchItem& item : items) {
        // The internal date may have to come from the Date header, so it needs the header as well.
        if (item.kind == Kind::InternalDate || item.kind == Kind::Envelope) header = true;
        if (item.kind == Kind::BodyStructure || item.kind == Kind::Body) whole = true;
        // The value is not used here; asking for it now lets a failure show itself before any of
        // the response has been sent.
        if (item.kind == Kind::Size) ImapSize(store_->Mailboxes()[selected_].Entries[index]);
        const bool section = item.kind == Kind::BodySection || item.kind == Kind::Rfc822Header ||
                             item.kind == Kind::Rfc822Text;
        // A request for the whole message is left out, since StreamWhole sends it straight from
        // the archive and needs nothing loaded.
        if (section && !item.IsWholeMessage()) {
            if (HeaderOnly(item.section))
                header = true;
            else
                whole = true;
        }
    }
    if (whole || header) Load(index, whole);
}

void ImapSession::AppendItem(std::string& out, std::size_t index, const FetchItem& item,
                             bool& failed)
{
    const source::MessageEntry& entry = store_->Mailboxes()[selected_].Entries[index];
    out += item.ResponseName();
    out += ' ';
    switch (item.kind) {
        case FetchItem::Kind::Flags:
            out += FlagList(store_->Flags(selected_, index));
            return;
        case FetchItem::Kind::Uid:
            out += std::to_string(store_->Uid(selected_, index));
            return;
        case FetchItem::Kind::Size:
            out += std::to_string(ImapSize(entry));
            return;
        case FetchItem::Kind::InternalDate:
            // PrepareFetch has already loaded what this and the items below need, so these calls
            // normally return the held message without reading.
            AppendDateTime(out, Load(index, false).InternalDate());
            return;
        case FetchItem::Kind::Envelope: {
            const LoadedMessage& message = Load(index, false);
            AppendEnvelope(out, message.structure.Header(message.structure.Top()));
            return;
        }
        case FetchItem::Kind::BodyStructure:
        case FetchItem::Kind::Body: {
            const LoadedMessage& message = Load(index, true);
            // The last argument distinguishes the two items: BODYSTRUCTURE includes the extension
            // data, which plain BODY leaves out.
            AppendBodyStructure(out, message.structure, message.structure.Top(),
                                item.kind == FetchItem::Kind::BodyStructure);
            return;
        }
        case FetchItem::Kind::Rfc822:
        case FetchItem::Kind::Rfc822Header:
        case FetchItem::Kind::Rfc822Text:
        case FetchItem::Kind::BodySection:
            if (item.IsWholeMessage())
                StreamWhole(out, index, failed);
            else
                SendSection(out, index, item, failed);
            return;
    }
}

// The whole message: read in pieces and sent as they come, with the checked size as its length;
// NIL when it cannot be opened.
void ImapSession::StreamWhole(std::string& out, std::size_t index, bool& failed)
{
    const source::MessageEntry& entry = store_->Mailboxes()[selected_].Entries[index];
    std::optional<MessageStream> stream;
    std::uint64_t size = 0;
    // The size and the stream are both obtained before the literal's head is written. Once a
    // length has been announced, the client takes that many octets as content, and NIL can no
    // longer be sent.
    try {
        size = ImapSize(entry);
        stream.emplace(entry);
    } catch (const source::MessageReadError& error) {
        ReadFailed(index, error);
        failed = true;
        out += "NIL";
        return;
    }
    AppendLiteralHead(out, static_cast<std::size_t>(size));
    // What has been built so far must go out before the pieces, which bypass the buffer. It is
    // cleared so that the following items start afresh and nothing is sent twice.
    Send(out);
    out.clear();
    const bool exact = stream->Send(size, [this](std::string_view piece) { Send(piece); });
    // The head and some of the content are already sent by now, so a short message can only be
    // reported by the tagged reply. The fetched callback runs only for messages sent in full.
    if (!exact) failed = true;
    if (exact && server_.OnMessageFetched) {
        server_.OnMessageFetched(store_->Mailboxes()[selected_].Name, index);
    }
}

// A section: the octets of a part, sent from what is held or read again in pieces; or the fields
// HEADER.FIELDS picks from a header.
void ImapSession::SendSection(std::string& out, std::size_t index, const FetchItem& item,
                              bool& failed)
{
    const Section& section = item.section;
    const LoadedMessage& message = Load(index, !HeaderOnly(section));
    // A part's content and its MIME header belong to the part itself. HEADER, TEXT and the field
    // selections belong to a message, either the outer one or one enclosed as a part, so they are
    // looked up differently.
    const bool ofPart = section.text == Section::Text::None || section.text == Section::Text::Mime;
    const MimePart* part =
        ofPart ? message.structure.PartAt(section.Part) : message.structure.MessageAt(section.Part);
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::optional<std::string> fields;
    if (part) {
        switch (section.text) {
            case Section::Text::None:
                // Without a part number the section begins at the message's header; a numbered
                // part is sent without its MIME header, from the start of its body.
                start = section.Part.empty() ? part->Start : part->BodyStart;
                end = part->End;
                break;
            case Section::Text::Header:
            case Section::Text::Mime:
                start = part->Start;
                end = part->BodyStart;
                break;
            case Section::Text::Body:
                start = part->BodyStart;
                end = part->End;
                break;
            case Section::Text::HeaderFields:
            case Section::Text::HeaderFieldsNot: {
                const bool keep = section.text == Section::Text::HeaderFields;
                fields.emplace();
                for (const HeaderField& field : HeaderFieldsOf(part->Header)) {
                    const bool listed = std::any_of(
                        section.Fields.begin(), section.Fields.end(),
                        [&](const std::string& name) { return EqualNoCase(name, field.Name); });
                    // One comparison serves both forms: HEADER.FIELDS keeps the fields that are
                    // listed, and HEADER.FIELDS.NOT those that are not. Names are compared without
                    // regard to case.
                    if (listed == keep) *fields += field.Text;
                }
                *fields += "\r\n";
                // In this case start and end are offsets into the collected fields and not into
                // the message, which is why such a section never reaches the code that reads from
                // the archive.
                end = fields->size();
                break;
            }
        }
    }
    // Both ends are cut to the section: of 1000 octets, a request for 200 from 900 yields the 100
    // from 900 to 1000, and one that starts at 1000 or later yields an empty string. Limiting the
    // count by what remains also keeps the sum from overflowing.
    if (item.partial) {
        const std::uint64_t size = end - start;
        const std::uint64_t from = std::min<std::uint64_t>(item.partial->Start, size);
        start += from;
        end = start + std::min<std::uint64_t>(item.partial->Count, size - from);
    }
    const std::uint64_t size = end - start;
    if (!part || fields) {  // no such part: an empty string
        AppendLiteralHead(out, static_cast<std::size_t>(size));
        if (fields)
            out.append(*fields, static_cast<std::size_t>(start), static_cast<std::size_t>(size));
        return;
    }
    // Held octets are copied into the response buffer and go out with the rest of it; only what is
    // not held needs a new stream.
    if (const auto held = message.Held(*part, start, size)) {
        AppendLiteralHead(out, held->size());
        out += *held;
        return;
    }
    const source::MessageEntry& entry = store_->Mailboxes()[selected_].Entries[index];
    std::optional<MessageStream> stream;
    try {
        // Opened before the head is written, so that a failure can still be answered with NIL in
        // place of the section.
        stream.emplace(entry);
    } catch (const source::MessageReadError& error) {
        ReadFailed(index, error);
        failed = true;
        out += "NIL";
        return;
    }
    AppendLiteralHead(out, static_cast<std::size_t>(size));
    Send(out);
    out.clear();
    // The announced length cannot be taken back, so a range that ends early is reported only
    // through the tagged reply.
    if (!stream->SendRange(start, size, [this](std::string_view piece) { Send(piece); }))
        failed = true;
}

void ImapSession::Search(const Command& command, const std::vector<Token>& arguments, bool byUid)
{
    std::string failure;
    const auto criteria = SearchCriteria::Parse(arguments, failure);
    if (!criteria) {
        // An unsupported charset is refused with NO and its response code, as IMAP prescribes;
        // other errors in the criteria are syntax errors and get BAD.
        Reply(command.Tag, failure.starts_with("[BADCHARSET") ? "NO" : "BAD", failure);
        return;
    }
    std::string out = "* SEARCH";
    bool failed = false;
    for (std::size_t i = 0; i < store_->Count(selected_); ++i) {
        if (Stopping()) return;
        Target target(*this, i);
        try {
            // Messages are read within this call, as the criteria ask for them. One that cannot be
            // read is left out of the result, and the search goes on; the matches found are still
            // sent before the NO.
            if (!criteria->Matches(target)) continue;
        } catch (const source::MessageReadError& error) {
            ReadFailed(i, error);
            failed = true;
            continue;
        }
        out += ' ';
        out += std::to_string(byUid ? target.Uid() : target.Number());
    }
    // Sent even if nothing matched, as a bare "* SEARCH".
    Send(out + "\r\n");
    if (failed)
        Reply(command.Tag, "NO", FailureText());
    else
        Reply(command.Tag, "OK", command.Name + " completed");
}

// STORE set [+|-]FLAGS[.SILENT] flags: kept in the mailbox's UID list, never in the files.
void ImapSession::Store(const Command& command, const std::vector<Token>& arguments, bool byUid)
{
    // Three or more arguments, because the flags may be given without parentheses, each as an
    // argument of its own.
    if (arguments.size() < 3 || arguments[0].kind != Token::Kind::Atom ||
        !SequenceSet::Parse(arguments[0].text)) {
        Reply(command.Tag, "BAD", "STORE expects a sequence set, an action and flags");
        return;
    }
    if (readOnly_) {
        Reply(command.Tag, "NO", "The mailbox was opened read-only by EXAMINE");
        return;
    }
    std::string action = Upper(arguments[1].text);
    const bool silent = action.ends_with(".SILENT");
    // Removes the 7 characters of ".SILENT": "+FLAGS.SILENT" has 13 and becomes the 6 of "+FLAGS".
    // The suffix test above ensures there are that many to remove.
    if (silent) action.resize(action.size() - 7);
    if (action != "FLAGS" && action != "+FLAGS" && action != "-FLAGS") {
        Reply(command.Tag, "BAD", "Invalid STORE action");
        return;
    }
    FlagSet flags = 0;
    const std::vector<Token> list =
        arguments[2].kind == Token::Kind::List
            ? arguments[2].items
            : std::vector<Token>(arguments.begin() + 2, arguments.end());
    for (const Token& token : list) {
        // Flags that ParseFlag does not recognise are skipped without an error, so the command
        // still applies the others.
        if (const auto flag = ParseFlag(token.text)) flags |= *flag;
    }
    std::string out;
    for (const std::size_t index : Resolve(arguments[0].text, byUid)) {
        const FlagSet before = store_->Flags(selected_, index);
        // With 0101 set before and 0011 given, FLAGS results in 0011, +FLAGS in 0111 and -FLAGS in
        // 0100. The casts turn the result of the bit operators back into a FlagSet.
        const FlagSet after = action == "FLAGS"    ? flags
                              : action == "+FLAGS" ? static_cast<FlagSet>(before | flags)
                                                   : static_cast<FlagSet>(before & ~flags);
        store_->SetFlags(selected_, index, after);
        // .SILENT suppresses only the untagged answer; the flags have been changed by then.
        if (silent) continue;
        out += "* " + std::to_string(index + 1) + " FETCH (FLAGS " + FlagList(after);
        if (byUid) out += " UID " + std::to_string(store_->Uid(selected_, index));
        out += ")\r\n";
    }
    Send(out);
    // The responses above have gone out already, since the new flags are in force even when saving
    // fails; SaveFlags then answers NO in place of this OK.
    if (SaveFlags(command.Tag)) Reply(command.Tag, "OK", command.Name + " completed");
}

}  // namespace imap
