// STORE: flags kept in the mailbox's UID list, never in the files.

#include "imap/session.h"

#include "base/ascii.h"
#include "imap/flags.h"
#include "imap/sequence_set.h"

namespace imap {
namespace {

// The flags a STORE names: a parenthesised list, or the flags standing after the action.
FlagSet FlagsNamed(const std::vector<Token>& arguments)
{
    // Store has already checked that there are at least three arguments, so arguments[2] exists.
    const std::vector<Token> list =
        arguments[2].kind == Token::Kind::List
            ? arguments[2].items
            : std::vector<Token>(arguments.begin() + 2, arguments.end());
    FlagSet flags = 0;
    for (const Token& token : list) {
        // A name ParseFlag does not know is skipped without failing the command.
        if (const auto flag = ParseFlag(token.text)) flags |= *flag;
    }
    return flags;
}

// The flags after FLAGS, +FLAGS or -FLAGS.
FlagSet Changed(std::string_view action, FlagSet before, FlagSet flags)
{
    if (action == "+FLAGS") return static_cast<FlagSet>(before | flags);
    // With before 0b011 and flags 0b001 this leaves 0b010; the cast undoes the promotion to int.
    if (action == "-FLAGS") return static_cast<FlagSet>(before & ~flags);
    // Plain FLAGS replaces the whole set, so an empty list clears it.
    return flags;
}

}  // namespace

// STORE set [+|-]FLAGS[.SILENT] flags
void ImapSession::Store(const Command& command, bool byUid)
{
    const auto& arguments = command.Arguments;
    // Resolve returns no messages for a malformed set, which would look like success, so the set
    // is parsed here first.
    if (arguments.size() < 3 || arguments[0].kind != Token::Kind::Atom ||
        !SequenceSet::Parse(arguments[0].text)) {
        Reply(command.Tag, "BAD", "STORE expects a sequence set, an action and flags");
        return;
    }
    if (readOnly_) {
        Reply(command.Tag, "NO", "The mailbox was opened read-only by EXAMINE");
        return;
    }
    std::string action = base::AsciiUpperCase(arguments[1].text);
    const bool silent = action.ends_with(".SILENT");
    // Seven is the length of ".SILENT": "+FLAGS.SILENT" has 13 characters and shrinks to "+FLAGS".
    if (silent) action.resize(action.size() - 7);
    if (action != "FLAGS" && action != "+FLAGS" && action != "-FLAGS") {
        Reply(command.Tag, "BAD", "Invalid STORE action");
        return;
    }
    const FlagSet flags = FlagsNamed(arguments);
    std::string out;
    // Resolve yields each message once even when ranges overlap, so a message gets at most one
    // FETCH line.
    for (const std::size_t index : Resolve(arguments[0].text, byUid)) {
        const FlagSet before = store_->Flags(selected_, index);
        const FlagSet after = Changed(action, before, flags);
        store_->SetFlags(selected_, index, after);
        if (silent) continue;
        out += "* " + std::to_string(index + 1) + " FETCH (FLAGS " + FlagList(after);
        if (byUid) out += " UID " + std::to_string(store_->Uid(selected_, index));
        out += ")\r\n";
    }
    Send(out);
    // One save covers all the changes above. When it fails, SaveFlags has already sent the tagged
    // NO, so OK must not follow.
    if (SaveFlags(command.Tag)) Reply(command.Tag, "OK", command.Name + " completed");
}

}  // namespace imap
