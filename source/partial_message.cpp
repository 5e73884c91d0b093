#include "source/partial_message.h"

#include "base/join.h"
#include "source/mail_file.h"
#include "source/message_file.h"
#include "source/partial_emlx.h"

namespace source {

std::shared_ptr<const BuiltMessage> PartialMessageSource::Build() const
{
    const MessageFile file(path_);
    AttachmentFiles attachments = ReadAttachmentFiles(attachmentsFolder_);
    RebuiltMessage rebuilt = RebuildPartialMessage(MailFileMessage(path_, file.ReadAll()), attachments.ByPart);
    attachments.Problems.insert(attachments.Problems.end(), rebuilt.Problems.begin(), rebuilt.Problems.end());
    return std::make_shared<const BuiltMessage>(BuiltMessage{
        file.Stamp(), std::move(rebuilt.Bytes), base::Joined(attachments.Problems, "; ")});
}

}  // namespace source
