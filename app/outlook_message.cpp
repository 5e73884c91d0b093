#include "app/outlook_message.h"

#include <filesystem>
#include <memory>

#include "base/join.h"
#include "msg/convert.h"
#include "source/message_file.h"

namespace app {

std::shared_ptr<const source::BuiltMessage> OutlookMessageSource::Build() const
{
    const source::MessageFile file(path_);
    msg::Conversion conversion =
        msg::ConvertMsg(file.ReadAll(), std::filesystem::path(path_).filename().string());
    std::string problem = base::Joined(conversion.Notes, "; ");
    if (!conversion.Problem.empty())
        problem = "cannot be converted (" + conversion.Problem +
                  "); served as a note with the original file attached";
    return std::make_shared<const source::BuiltMessage>(
        source::BuiltMessage{file.Stamp(), std::move(conversion.Mime), std::move(problem)});
}

}  // namespace app
