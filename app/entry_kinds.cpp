#include "app/entry_kinds.h"

#include "app/outlook_message.h"
#include "base/ascii.h"
#include "source/mail_file.h"

namespace app {

std::shared_ptr<const source::MessageSource> SourceFor(const std::string& path)
{
    constexpr std::string_view kOutlookSuffix = ".msg";
    if (path.size() > kOutlookSuffix.size() &&
        base::EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - kOutlookSuffix.size()),
                                      kOutlookSuffix))
        return std::make_shared<OutlookMessageSource>(path);
    return std::make_shared<source::MailFileSource>(path);
}

}  // namespace app
