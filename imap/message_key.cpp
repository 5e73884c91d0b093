#include "imap/message_key.h"

#include <filesystem>

namespace imap {
namespace {

constexpr std::string_view kMaildirInfo = ":2,";

bool InMaildir(const source::MessageEntry& entry)
{
    if (!entry.Source->PlaceInFile().empty()) return false;
    const std::string parent =
        std::filesystem::path(entry.Path()).parent_path().filename().string();
    return parent == "cur" || parent == "new";
}

std::string FileNameOf(const source::MessageEntry& entry)
{
    return std::filesystem::path(entry.Path()).filename().string();
}

}  // namespace

std::string MessageKeyOf(const source::MessageEntry& entry)
{
    if (!InMaildir(entry)) return entry.UniqueId;
    const std::string name = FileNameOf(entry);
    return "maildir " + name.substr(0, name.rfind(kMaildirInfo));
}

FlagSet MaildirFlagsOf(std::string_view fileName)
{
    const std::size_t info = fileName.rfind(kMaildirInfo);
    if (info == std::string_view::npos) return 0;
    FlagSet flags = 0;
    for (const char letter : fileName.substr(info + kMaildirInfo.size())) {
        switch (letter) {
            case 'P':
                flags |= kForwarded;
                break;
            case 'R':
                flags |= kAnswered;
                break;
            case 'S':
                flags |= kSeen;
                break;
            case 'T':
                flags |= kDeleted;
                break;
            case 'D':
                flags |= kDraft;
                break;
            case 'F':
                flags |= kFlagged;
                break;
            default:
                break;
        }
    }
    return flags;
}

FlagSet ArchiveFlagsOf(const source::MessageEntry& entry)
{
    return InMaildir(entry) ? MaildirFlagsOf(FileNameOf(entry)) : 0;
}

}  // namespace imap
