#pragma once
// UidList: one mailbox's UIDs, kept in a file of the state folder so that they outlive the run
// and agree between every front end of the same user. Each entry is named by a key that stays
// while the message stays (see MessageKeyOf); a known key keeps its UID, a new one gets a UID
// above every one given before, a key no longer present leaves a gap. The file also keeps the
// flags a client stored, by UID. It is replaced whole (a temporary file renamed over it) under
// an advisory lock, since several processes may keep it at once; flags stored meanwhile are
// appended to it. UIDVALIDITY is chosen anew only when there is no list or it cannot be read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imap/flags.h"
#include "imap/mailbox.h"

namespace imap {

struct KeptUids {
    std::uint32_t Validity = 0;
    std::uint32_t Next = 1;                      // the UID the next new message gets
    std::vector<std::uint32_t> Uids;             // one per key, in the keys' order
    std::vector<std::optional<FlagSet>> Stored;  // the flags a client stored, per key
};

class UidList {
public:
    // The list of mailbox in searchedFolder, below stateFolder. Nothing is read yet.
    UidList(const std::filesystem::path& stateFolder, std::string searchedFolder,
            std::string mailbox);

    // Any thread. Gives keys their UIDs and forgets the keys that are gone, all under the lock.
    // Throws base::SystemError when the state folder cannot be written.
    KeptUids Assign(const std::vector<std::string_view>& keys) const;
    // Any thread. Keeps flags as a client stored them, by UID (a UID the list no longer has is
    // left alone). Throws base::SystemError as Assign.
    void Store(const std::vector<std::pair<std::uint32_t, FlagSet>>& flags) const;

    const std::filesystem::path& File() const { return file_; }

private:
    struct Line {
        std::uint32_t Uid = 0;
        std::optional<FlagSet> Stored;
        std::string_view Key;
    };
    // A list read whole, for numbering keys that changed: its keys one after the other in one
    // text, each line naming its own.
    struct Contents {
        struct Kept {
            std::uint32_t Uid = 0;
            std::optional<FlagSet> Stored;
            std::uint32_t KeyLength = 0;
            std::size_t KeyStart = 0;
        };
        std::uint32_t Validity = 0;
        std::uint32_t Next = 1;
        std::vector<Kept> Lines;  // in UID order
        std::string Keys;

        std::string_view KeyOf(const Kept& line) const
        {
            return {Keys.data() + line.KeyStart, line.KeyLength};
        }
    };
    // What reading the list met besides its lines.
    struct Scanned {
        std::uint32_t Validity = 0;
        std::uint32_t Next = 1;
        std::size_t Appended = 0;  // the lines after the list's end
    };
    using LineSeen =
        std::function<bool(std::uint32_t uid, std::optional<FlagSet> stored, std::string_view key)>;
    using RecordSeen = std::function<void(std::uint32_t uid, FlagSet flags)>;
    using LineAt = std::function<Line(std::size_t)>;

    void DropRecordCutShort(int fd) const;
    std::optional<KeptUids> KeptInOrder(const std::vector<std::string_view>& keys) const;
    static KeptUids Numbered(const Contents& contents, const std::vector<std::string_view>& keys);
    std::optional<Scanned> Scan(const LineSeen& line, const RecordSeen& record) const;
    std::optional<Contents> Read() const;
    void Write(std::uint32_t validity, std::uint32_t next, std::size_t count, const LineAt& lineAt) const;

    std::string searchedFolder_;
    std::string mailbox_;
    std::filesystem::path file_;
};

// Gives each mailbox (as MailboxesOf made it) the UIDs its list below stateFolder keeps, its
// entries in UID order, the flags clients stored and the list to keep later ones in. A mailbox
// whose list cannot be kept stays as it was; what went wrong is returned, one line per mailbox.
// Any thread.
std::vector<std::string> KeepUids(std::vector<Mailbox>& mailboxes,
                                  const std::filesystem::path& stateFolder,
                                  const std::string& searchedFolder);

}  // namespace imap
