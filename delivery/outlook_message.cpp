#include "delivery/outlook_message.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/join.h"
#include "msg/convert.h"
#include "msg/outlook_marks.h"
#include "source/message_file.h"

namespace delivery {
namespace {

// A file up to this size is read into room its thread keeps for the next one, so that a download
// of many files costs no allocation or clearing of room per file; a larger one into room of its
// own, which goes with it.
constexpr std::size_t kLargestReadIntoKeptRoom = 1024 * 1024;

// The whole file as it was opened, valid until the thread's next call.
std::string_view ReadWhole(const source::MessageFile& file, std::string& ownRoom)
{
    thread_local std::string keptRoom;
    std::string& room = file.Size() <= kLargestReadIntoKeptRoom ? keptRoom : ownRoom;
    if (room.size() < file.Size()) room.resize(file.Size());
    return {room.data(), file.ReadAt(0, std::span(room.data(), file.Size()))};
}

}  // namespace

std::shared_ptr<const source::BuiltMessage> OutlookMessageSource::Build(std::size_t inMemoryLimit) const
{
    const source::MessageFile file(Place());
    std::string ownRoom;
    msg::Conversion conversion = msg::ConvertMsg(
        ReadWhole(file, ownRoom), std::filesystem::path(path_).filename().string());
    std::string problem = base::Joined(conversion.Notes, "; ");
    if (!conversion.Problem.empty())
        problem = "cannot be converted (" + conversion.Problem +
                  "); served as a note with the original file attached";
    return std::make_shared<const source::BuiltMessage>(source::BuiltMessage{
        file.Stamp(), {file.Identity()},
        source::BuiltText::Stored(std::move(conversion.Mime), inMemoryLimit), std::move(problem)});
}

std::optional<source::KeptMarks> OutlookMessageSource::Marks(const source::MessageIdentity& checked) const
{
    try {
        const source::MessageFile file(Place());
        if (checked.empty() || !(file.Identity() == checked.front())) return std::nullopt;
        std::string ownRoom;
        const std::optional<msg::OutlookMarks> marks =
            msg::MarksOfMsgFile(ReadWhole(file, ownRoom));
        if (!marks) return std::nullopt;
        return source::KeptMarks{marks->Read, marks->Answered, marks->Flagged, marks->Forwarded};
    } catch (const source::MessageReadError&) {
        return std::nullopt;
    }
}

}  // namespace delivery
