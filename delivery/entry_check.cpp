#include "delivery/entry_check.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "delivery/not_mail_message.h"
#include "source/message_text.h"
#include "source/mail_file.h"

namespace delivery {
namespace {

std::string RelativePath(const std::string& path, const std::string& folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

// 32 hex digits of a SHA-256 digest: printable, far below the 70 characters a client accepts.
std::string DigestHex(const std::string& text)
{
    // Fetched once: left to EVP_Digest, the algorithm is looked up under a lock for every entry.
    static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, kSha256, nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string UniqueIdOf(const source::MessageSource& source, const source::FileStamp& stamp,
                       const std::string& folder)
{
    std::string identity = RelativePath(source.Path(), folder);
    identity += '\0';
    identity += source.PlaceInFile();
    if (source.IdentifiedByFileStamp()) {
        identity += '\0';
        identity += std::to_string(stamp.Size) + ':' + std::to_string(stamp.ModifiedSeconds) + '.' +
                    std::to_string(stamp.ModifiedNanoseconds);
    }
    return DigestHex(identity);
}

// A kind built in memory is built here rather than through Open, so that the check keeps it.
std::unique_ptr<source::MessageReader> OpenKeepingBuilt(
    const std::shared_ptr<const source::MessageSource>& source, source::PrebuiltMessage& built)
{
    auto held = std::dynamic_pointer_cast<const source::HeldMessageSource>(source);
    if (!held) return source->Open();
    built = {held, held->Build(source::kBuiltInMemory)};
    return std::make_unique<source::HeldMessageReader>(built.Message);
}

// What RETR needs to send the file itself, where the message read whole is the file's bytes with
// only CR LF breaks and is not small.
std::optional<source::UnchangedText> UnchangedTextOf(const source::MessageReader& reader,
                                                     std::uint64_t messageBytes, source::UnchangedLines lines)
{
    const std::optional<std::uint64_t> offset = reader.OffsetInFile();
    if (!offset || !lines.Unchanged || messageBytes < source::UnchangedText::kSmallest)
        return std::nullopt;
    return source::UnchangedText{reader.Stamp(), *offset, messageBytes, std::move(lines.DotsAt),
                                 lines.BreakAdded};
}

CheckedEntry CheckedNotMail(const source::MailFileSource& file, const std::string& folder,
                            std::stop_token stop)
{
    CheckedEntry checked = CheckEntry(
        std::make_shared<NotMailMessageSource>(file.Path(), file.Place()), folder, std::move(stop));
    checked.Found = Finding::NotMail;
    return checked;
}

}  // namespace

CheckedEntry CheckEntry(std::shared_ptr<const source::MessageSource> source,
                        const std::string& folder, std::stop_token stop)
{
    CheckedEntry checked;
    checked.Entry.Source = std::move(source);
    try {
        const std::unique_ptr<source::MessageReader> reader =
            OpenKeepingBuilt(checked.Entry.Source, checked.Built);
        source::UnchangedLines unchanged;
        source::MessageLineEncoder lines(std::nullopt, true, &unchanged);
        // Kept by the thread from message to message, so that its pages are not handed back to
        // the system and faulted in again for each message.
        thread_local std::string piece;
        piece.clear();
        std::uint64_t messageBytes = 0;
        std::string start;  // the first kHeaderSniffBytes, where a header would be
        bool holdsNul = false;
        while (!stop.stop_requested() && reader->ReadPiece(piece)) {
            messageBytes += piece.size();
            if (start.size() < kHeaderSniffBytes)
                start.append(piece, 0, std::min(piece.size(), kHeaderSniffBytes - start.size()));
            holdsNul = holdsNul || std::memchr(piece.data(), '\0', piece.size()) != nullptr;
            lines.Measure(piece);
            piece.clear();
        }
        if (messageBytes == 0 && !stop.stop_requested()) {
            checked.Found = Finding::Empty;
            checked.Problems.push_back("empty");
            return checked;
        }
        if (!stop.stop_requested() && !HasHeaderField(start)) {
            // A file of its own goes inside a note; a message that is one of many in its file
            // (an mbox's) is not a file to attach, so it goes as it stands, with a warning.
            const auto* file =
                dynamic_cast<const source::MailFileSource*>(checked.Entry.Source.get());
            const bool noted = file != nullptr;
            if (noted && reader->Stamp().Size <= kLargestNotMailNote)
                return CheckedNotMail(*file, folder, stop);
            checked.Problems.push_back(
                noted
                    ? "not a mail message (no header field before its first empty line); too large "
                      "for a note holding it, so served as it stands"
                    : "not a mail message (no header field before its first empty line)");
        }
        lines.FinishMeasure();
        if (const std::string problem = reader->Problem(); !problem.empty())
            checked.Problems.push_back(problem);
        if (holdsNul) checked.Problems.push_back("holds NUL bytes");
        checked.Entry.Size = source::RetrMessageSize(lines.UnstuffedOctets());
        checked.Entry.UniqueId = UniqueIdOf(*checked.Entry.Source, reader->Stamp(), folder);
        checked.Entry.SetUnchanged(UnchangedTextOf(*reader, messageBytes, std::move(unchanged)));
        checked.Entry.SetIdentity(reader->Identity());
        checked.Readable = true;
    } catch (const source::MessageReadError& error) {
        checked.Problems.push_back(std::string("cannot be read: ") + error.what());
    }
    return checked;
}

void MakeUniqueIdsUnique(std::vector<source::MessageEntry>& entries)
{
    // The ids taken, as the indices of the entries holding them in a table open-addressed by the
    // id's hash, at most half full: 8 bytes an entry, where a set of the ids themselves took
    // several times that for a million entries. An id changes only before its index goes in.
    constexpr std::uint32_t kFree = UINT32_MAX;
    std::vector<std::uint32_t> slots(std::bit_ceil(std::max<std::size_t>(2 * entries.size(), 2)), kFree);
    const std::size_t mask = slots.size() - 1;
    const auto slotOf = [&](std::string_view id) {
        std::size_t slot = std::hash<std::string_view>{}(id) & mask;
        while (slots[slot] != kFree && entries[slots[slot]].UniqueId != id) slot = (slot + 1) & mask;
        return slot;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t slot = slotOf(entries[i].UniqueId);
        if (slots[slot] != kFree) {
            entries[i].UniqueId += "-" + std::to_string(i + 1);
            slot = slotOf(entries[i].UniqueId);
        }
        slots[slot] = static_cast<std::uint32_t>(i);
    }
}

}  // namespace delivery
