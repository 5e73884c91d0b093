#include "delivery/not_mail_message.h"

#include <algorithm>
#include <filesystem>

#include "msg/convert.h"
#include "source/message_file.h"

namespace delivery {
namespace {

bool IsFieldNameChar(char c)
{
    return c > ' ' && c < 127 && c != ':';
}

bool IsHeaderFieldLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsFieldNameChar(line[i])) ++i;
    return i > 0 && i < line.size() && line[i] == ':';
}

}  // namespace

bool HasHeaderField(std::string_view start)
{
    // Lines end as the wire's do: at CR LF, at a lone LF and at a lone CR.
    while (!start.empty()) {
        const std::size_t end = std::min(start.find_first_of("\r\n"), start.size());
        const std::string_view line = start.substr(0, end);
        if (line.empty()) return false;  // the header, if any, has ended
        if (IsHeaderFieldLine(line)) return true;
        const bool crLf = start.substr(end).starts_with("\r\n");
        start.remove_prefix(std::min(start.size(), end + (crLf ? 2 : 1)));
    }
    return false;
}

// Dated when the file was last changed, so that a client sorts it among the mail of its time.
std::shared_ptr<const source::BuiltMessage> NotMailMessageSource::Build(std::size_t inMemoryLimit) const
{
    const source::MessageFile file(Place());
    const std::string name = std::filesystem::path(path_).filename().string();
    std::string note = msg::NoteWithOriginal(
        file.ReadAll(), name, name,
        "The file \"" + name +
            "\" is not a mail message: no line before its first empty line is a "
            "header field such as \"Subject: ...\".\n\nThe file is attached unchanged.\n",
        "application/octet-stream", file.Stamp().ModifiedSeconds);
    return std::make_shared<const source::BuiltMessage>(
        source::BuiltMessage{file.Stamp(), {file.Identity()},
                             source::BuiltText::Stored(std::move(note), inMemoryLimit),
                             "not a mail message; served as a note with the file attached"});
}

}  // namespace delivery
