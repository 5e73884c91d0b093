#include "delivery/outlook_message.h"

#include <filesystem>
#include <memory>

#include "base/join.h"
#include "msg/convert.h"
#include "msg/outlook_marks.h"
#include "source/message_file.h"

namespace delivery {

std::shared_ptr<const source::BuiltMessage> OutlookMessageSource::Build(std::size_t inMemoryLimit) const
{
    const source::MessageFile file(Place());
    msg::Conversion conversion =
        msg::ConvertMsg(file.ReadAll(), std::filesystem::path(path_).filename().string());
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
        const std::optional<msg::OutlookMarks> marks = msg::MarksOfMsgFile(file.ReadAll());
        if (!marks) return std::nullopt;
        return source::KeptMarks{marks->Read, marks->Answered, marks->Flagged, marks->Forwarded};
    } catch (const source::MessageReadError&) {
        return std::nullopt;
    }
}

}  // namespace delivery
