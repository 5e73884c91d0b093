// The mailboxes: LIST and LSUB, STATUS, and SELECT and EXAMINE.

#include "imap/session.h"

#include <algorithm>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "imap/mailbox_name.h"
#include "imap/response_format.h"
#include "imap/server.h"

namespace imap {
namespace {

// LIST's patterns together, with their reference: far beyond any folder path.
constexpr std::size_t kMaxPatterns = 1024;

// LIST's wildcards: "*" matches anything, "%" anything but the separator. One row per pattern
// character over the name's prefixes, so the time is the product of their lengths whatever
// wildcards the pattern holds.
bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    std::vector<char> row(name.size() + 1, 0);  // row[j]: the pattern so far matches name[0, j)
    std::vector<char> next(name.size() + 1, 0);
    row[0] = 1;
    for (const char wildcard : pattern) {
        next[0] = (wildcard == '*' || wildcard == '%') && row[0];
        for (std::size_t j = 1; j <= name.size(); ++j) {
            const char c = name[j - 1];
            if (wildcard == '*')
                next[j] = row[j] || next[j - 1];
            else if (wildcard == '%')
                next[j] = row[j] || (next[j - 1] && c != '/');
            else
                next[j] = row[j - 1] && c == wildcard;
        }
        row.swap(next);
    }
    return row[name.size()] != 0;
}

// Every mailbox name, and every folder above one that is not itself a mailbox.
struct ListedName {
    std::string name;
    bool selectable = false;
    bool hasChildren = false;
};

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

// Whether one of the patterns, after the reference, names the listed mailbox; INBOX in any case.
bool AnyMatches(const ListedName& listed, const std::string& reference,
                const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        const auto decoded = DecodeMailboxName(reference + pattern);
        if (!decoded) return false;
        const bool inbox = listed.name == kInbox;
        return MatchesPattern(listed.name, *decoded) ||
               MatchesPattern(listed.name, CanonicalMailboxName(*decoded)) ||
               (inbox && MatchesPattern(listed.name, base::AsciiUpperCase(*decoded)));
    });
}

// What LIST or LSUB asks for: a reference and the patterns that follow it.
struct ListRequest {
    std::string reference;
    std::vector<std::string> patterns;
};

// LIST [(options)] reference pattern-or-patterns [RETURN (options)]; nothing, with why in
// failure, when the arguments are not that or the patterns are too long.
std::optional<ListRequest> ParseListRequest(std::vector<Token> arguments, std::string& failure)
{
    if (!arguments.empty() && arguments.front().kind == Token::Kind::List)
        arguments.erase(arguments.begin());
    if (arguments.size() == 4 && base::EqualsIgnoringAsciiCase(arguments[2].text, "RETURN"))
        arguments.resize(2);
    if (arguments.size() != 2 || !arguments[0].IsAString()) {
        failure = "LIST expects a reference and a mailbox pattern";
        return std::nullopt;
    }
    ListRequest request{arguments[0].text, {}};
    if (arguments[1].kind == Token::Kind::List) {
        for (const Token& item : arguments[1].items) request.patterns.push_back(item.text);
    } else {
        request.patterns.push_back(arguments[1].text);
    }
    std::size_t patternBytes = 0;
    for (const std::string& pattern : request.patterns)
        patternBytes += request.reference.size() + pattern.size();
    if (patternBytes > kMaxPatterns) {
        failure = "Mailbox pattern too long";
        return std::nullopt;
    }
    return request;
}

void AppendListed(std::string& out, const std::string& response, const ListedName& listed)
{
    std::string attributes = listed.selectable ? "" : "\\Noselect ";
    attributes += listed.hasChildren ? "\\HasChildren" : "\\HasNoChildren";
    out += "* " + response + " (" + attributes + ") \"/\" ";
    AppendString(out, EncodeMailboxName(listed.name));
    out += "\r\n";
}

// The mailbox a client names, in modified UTF-7.
std::optional<std::size_t> FindMailbox(const MailboxStore& store, const std::string& sentName)
{
    const auto name = DecodeMailboxName(sentName);
    return name ? store.Find(*name) : std::nullopt;
}

// A STATUS item's value; nothing for an item that is not one.
std::optional<std::size_t> StatusValue(const MailboxStore& store, std::size_t mailbox,
                                       const std::string& key)
{
    if (key == "MESSAGES") return store.Count(mailbox);
    if (key == "UIDNEXT") return store.UidNext(mailbox);
    if (key == "UIDVALIDITY") return store.UidValidity(mailbox);
    if (key == "UNSEEN") return store.UnseenCount(mailbox);
    if (key == "RECENT") return 0;
    return std::nullopt;
}

// The untagged responses of SELECT and EXAMINE.
std::string OpeningResponses(const MailboxStore& store, std::size_t mailbox, bool readOnly)
{
    std::string out = "* " + std::to_string(store.Count(mailbox)) + " EXISTS\r\n* 0 RECENT\r\n";
    out += "* FLAGS " + std::string(kFlagNames) + "\r\n";
    out += "* OK [PERMANENTFLAGS " + std::string(readOnly ? "()" : kFlagNames) + "] Flags kept\r\n";
    if (const auto unseen = store.FirstUnseen(mailbox)) {
        out += "* OK [UNSEEN " + std::to_string(*unseen) + "] First unseen message\r\n";
    }
    out += "* OK [UIDVALIDITY " + std::to_string(store.UidValidity(mailbox)) + "] UIDs valid\r\n";
    out += "* OK [UIDNEXT " + std::to_string(store.UidNext(mailbox)) + "] Predicted next UID\r\n";
    return out;
}

}  // namespace

void ImapSession::List(const Command& command, bool)
{
    ListMatching(command, false);
}

void ImapSession::Lsub(const Command& command, bool)
{
    ListMatching(command, true);
}

// The mailboxes, and the folders above them, that a pattern matches; LIST's options are accepted
// and every mailbox counts as subscribed.
void ImapSession::ListMatching(const Command& command, bool subscribedOnly)
{
    std::string failure;
    const auto request = ParseListRequest(command.Arguments, failure);
    if (!request) {
        Reply(command.Tag, "BAD", failure);
        return;
    }
    const std::string response = subscribedOnly ? "LSUB" : "LIST";
    if (request->patterns.size() == 1 && request->patterns[0].empty()) {
        Untagged(response + " (\\Noselect) \"/\" \"\"");
        Reply(command.Tag, "OK", response + " completed");
        return;
    }
    const std::shared_ptr<MailboxStore> store = server_.Store();
    std::string out;
    for (const ListedName& listed : ListedNames(*store)) {
        if (Stopping()) return;
        if (subscribedOnly && !listed.selectable) continue;
        if (!AnyMatches(listed, request->reference, request->patterns)) continue;
        AppendListed(out, response, listed);
    }
    Send(out);
    Reply(command.Tag, "OK", response + " completed");
}

void ImapSession::Status(const Command& command, bool)
{
    const auto& arguments = command.Arguments;
    if (arguments.size() != 2 || !arguments[0].IsAString() ||
        arguments[1].kind != Token::Kind::List) {
        Reply(command.Tag, "BAD", "STATUS expects a mailbox and a list of items");
        return;
    }
    const std::shared_ptr<MailboxStore> store = server_.Store();
    const auto mailbox = FindMailbox(*store, arguments[0].text);
    if (!mailbox) {
        Reply(command.Tag, "NO", "[NONEXISTENT] No such mailbox");
        return;
    }
    if (!store->ReadHeaderFlags(*mailbox, [this] { return Stopping(); })) return;
    std::string items;
    for (const Token& item : arguments[1].items) {
        const std::string key = base::AsciiUpperCase(item.text);
        const auto value = StatusValue(*store, *mailbox, key);
        if (!value) {
            Reply(command.Tag, "BAD", "Unknown STATUS item " + item.text);
            return;
        }
        if (!items.empty()) items += ' ';
        items += key + " " + std::to_string(*value);
    }
    std::string out = "* STATUS ";
    AppendString(out, arguments[0].text);
    Send(out + " (" + items + ")\r\n");
    Reply(command.Tag, "OK", "STATUS completed");
}

void ImapSession::Select(const Command& command, bool)
{
    Open(command, false);
}

void ImapSession::Examine(const Command& command, bool)
{
    Open(command, true);
}

// A mailbox that cannot be opened leaves none selected.
void ImapSession::Open(const Command& command, bool readOnly)
{
    if (command.Arguments.size() != 1 || !command.Arguments[0].IsAString()) {
        Reply(command.Tag, "BAD", "SELECT expects a mailbox");
        return;
    }
    Deselect();
    const std::shared_ptr<MailboxStore> store = server_.Store();
    const auto mailbox = FindMailbox(*store, command.Arguments[0].text);
    if (!mailbox) {
        Reply(command.Tag, "NO", "[NONEXISTENT] No such mailbox");
        return;
    }
    if (!store->ReadHeaderFlags(*mailbox, [this] { return Stopping(); })) return;
    store_ = store;
    selected_ = *mailbox;
    readOnly_ = readOnly;
    state_ = State::Selected;
    Send(OpeningResponses(*store, *mailbox, readOnly));
    Reply(command.Tag, "OK",
          (readOnly ? "[READ-ONLY] " : "[READ-WRITE] ") + command.Name + " completed");
}

void ImapSession::Deselect()
{
    state_ = State::Authenticated;
    store_.reset();
    loaded_.reset();
}

}  // namespace imap
