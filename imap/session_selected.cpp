// The selected mailbox's messages: the sets that name them, reading them, the reply of a command
// that could not, and keeping their flags.

#include "imap/session.h"

#include <algorithm>

#include "base/system_error.h"
#include "imap/sequence_set.h"
#include "imap/server.h"

namespace imap {
namespace {

// A message's text is kept for its next sections up to this size; a larger one is read again for
// each, so that a session holds little whatever the message's size.
constexpr std::size_t kKeptText = 1024 * 1024;

}  // namespace

const source::MessageEntry& ImapSession::Entry(std::size_t index) const
{
    return store_->Mailboxes()[selected_].Entry(index);
}

std::vector<std::size_t> ImapSession::Resolve(const std::string& text, bool byUid) const
{
    const auto set = SequenceSet::Parse(text);
    std::vector<std::size_t> indices;
    const std::size_t count = store_->Count(selected_);
    if (!set) return indices;
    const std::uint32_t last =
        byUid ? store_->LastUid(selected_) : static_cast<std::uint32_t>(count);
    // Found by span, as a client fetching message by message would otherwise cost the whole
    // mailbox each time; overlapping spans merged, so that each message comes once, in order.
    const std::vector<std::uint32_t>& uids = store_->Mailboxes()[selected_].Uids;
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // indices [from, to)
    for (const auto& [first, end] : set->Spans(last)) {
        if (byUid) {
            runs.emplace_back(std::ranges::lower_bound(uids, first) - uids.begin(),
                              std::ranges::upper_bound(uids, end) - uids.begin());
        } else {
            runs.emplace_back(first == 0 ? 0 : first - 1, std::min<std::size_t>(end, count));
        }
    }
    std::ranges::sort(runs);
    std::size_t done = 0;
    for (const auto& [from, to] : runs) {
        for (std::size_t i = std::max(from, done); i < to; ++i) indices.push_back(i);
        done = std::max(done, to);
    }
    return indices;
}

LoadedMessage& ImapSession::Load(std::size_t index, bool whole)
{
    if (loaded_ && loaded_->index == index && (loaded_->whole || !whole)) return *loaded_;
    loaded_.reset();
    auto message = std::make_unique<LoadedMessage>();
    message->index = index;
    message->whole = whole;
    message->delivered = Entry(index).Source->DeliveredAt();
    std::string text;
    bool keep = whole;
    MessageStructure& structure = message->structure;
    message->stamp = ReadMessageText(store_->Opener(), Entry(index), [&](std::string_view piece) {
        structure.Feed(piece);
        if (keep && text.size() + piece.size() > kKeptText) {
            keep = false;
            std::string().swap(text);
        }
        if (keep) text += piece;
        return !Stopping() && (whole || !structure.HeaderRead());
    });
    structure.Finish();
    if (keep) message->text = std::move(text);
    loaded_ = std::move(message);
    return *loaded_;
}

void ImapSession::ReadFailed(std::size_t index, const source::MessageReadError& error)
{
    if (readFailure_.empty())
        readFailure_ = "Cannot read message " + std::to_string(index + 1) + ": " + error.what();
    const Mailbox& mailbox = store_->Mailboxes()[selected_];
    if (server_.OnMessageFailed)
        server_.OnMessageFailed(mailbox, index, mailbox.Entry(index).Path(), error.what());
}

std::string ImapSession::FailureText()
{
    std::string text = "[UNAVAILABLE] " +
                       (readFailure_.empty() ? "Some messages could not be read" : readFailure_);
    readFailure_.clear();
    return text;
}

void ImapSession::ReplyCompleted(const Command& command, bool failed)
{
    if (failed)
        Reply(command.Tag, "NO", FailureText());
    else
        Reply(command.Tag, "OK", command.Name + " completed");
}

bool ImapSession::SaveFlags(const std::string& tag)
{
    try {
        store_->Save(selected_);
        return true;
    } catch (const base::SystemError& error) {
        Reply(tag, "NO",
              std::string("[UNAVAILABLE] Flags are set but cannot be kept: ") + error.what());
        return false;
    }
}

}  // namespace imap
