// SEARCH: the criteria matched against each message of the selected mailbox, read as they ask.

#include "imap/session.h"

#include "imap/search.h"
#include "imap/search_text.h"

namespace imap {

// A message of the selected mailbox as the criteria see it.
class ImapSession::Target : public SearchTarget {
public:
    Target(ImapSession& session, std::size_t index) : session_(session), index_(index) {}

    // Sequence numbers start at 1, so index 0 is message 1.
    std::uint32_t Number() const override { return static_cast<std::uint32_t>(index_ + 1); }
    std::uint32_t Uid() const override { return session_.store_->Uid(session_.selected_, index_); }
    std::uint32_t Largest() const override
    {
        return static_cast<std::uint32_t>(session_.store_->Count(session_.selected_));
    }
    std::uint32_t LastUid() const override { return session_.store_->LastUid(session_.selected_); }
    FlagSet Flags() const override { return session_.store_->Flags(session_.selected_, index_); }
    std::uint64_t Size() const override { return ImapSize(session_.store_->Opener(), session_.Entry(index_)); }
    std::string_view Header() override
    {
        // Passing false lets Load stop reading once the header is complete. A later Load with true
        // discards that partial message, so the returned view must not be held across
        // BodyContains.
        const LoadedMessage& message = session_.Load(index_, false);
        return message.structure.Header(message.structure.Top());
    }
    bool BodyContains(std::string_view text) override
    {
        const LoadedMessage& message = session_.Load(index_, true);
        const MimePart& top = message.structure.Top();
        return BodyTextContains(
            message.structure, text,
            [&](std::uint64_t start, std::uint64_t size, const PieceSink& sink) {
                // Load keeps the text only up to kKeptText (1 MiB). For a larger message the range
                // is read again from its source.
                if (const auto held = message.Held(top, start, size)) return sink(*held);
                MessageStream(session_.store_->Opener(), session_.Entry(index_)).SendRange(start, size, sink);
            });
    }
    DateTime InternalDate() override { return session_.Load(index_, false).InternalDate(); }

private:
    ImapSession& session_;
    std::size_t index_;
};

void ImapSession::Search(const Command& command, bool byUid)
{
    std::string failure;
    const auto criteria = SearchCriteria::Parse(command.Arguments, failure);
    if (!criteria) {
        // The parser's failure text picks the reply: an unsupported charset gets NO, a malformed
        // search gets BAD.
        Reply(command.Tag, failure.starts_with("[BADCHARSET") ? "NO" : "BAD", failure);
        return;
    }
    std::string out = "* SEARCH";
    bool failed = false;
    for (std::size_t i = 0; i < store_->Count(selected_); ++i) {
        // A stopping session gets neither the partial result nor a tagged reply.
        if (Stopping()) return;
        Target target(*this, i);
        try {
            // Messages are read lazily inside Matches, so a read error surfaces here. It costs
            // only this message, and the search goes on with the next.
            if (!criteria->Matches(target)) continue;
        } catch (const source::MessageReadError& error) {
            ReadFailed(i, error);
            failed = true;
            continue;
        }
        out += ' ';
        out += std::to_string(byUid ? target.Uid() : target.Number());
    }
    // The matches found go out even if some messages could not be read; the tagged NO then tells
    // the client that the result is incomplete. Without a match the line is just "* SEARCH".
    Send(out + "\r\n");
    ReplyCompleted(command, failed);
}

}  // namespace imap
