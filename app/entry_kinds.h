#pragma once
// Which kind of entry a listed file is: an Outlook .msg file is converted to the MIME message it
// holds; every other file is a mail file served as it stands. Any thread.

#include <memory>
#include <string>

#include "source/message_source.h"

namespace app {

std::shared_ptr<const source::MessageSource> SourceFor(const std::string& path);

}  // namespace app
