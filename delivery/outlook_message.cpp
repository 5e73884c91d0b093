#include "delivery/outlook_message.h"

#include <filesystem>
#include <memory>

#include "base/join.h"
#include "msg/convert.h"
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

}  // namespace delivery
