/*
 * Builds the full text of a partial message: it reads the mail file whole, opens its attachment
 * files, plans from their sizes and streams the result into a BuiltText made for the computed
 * size.
 */
#include "source/partial_message.h"

#include "base/join.h"
#include "source/mail_file.h"
#include "source/message_file.h"

namespace source {

std::shared_ptr<const BuiltMessage> PartialMessageSource::Build(std::size_t inMemoryLimit) const
{
    const MessageFile file(Place());
    // Limits the mail file alone, as it is held whole; attachments are read in pieces.
    if (file.Size() > kBuiltInMemory)
        throw MessageReadError("too large to put its attachments back (" + std::to_string(file.Size()) +
                               " bytes)");
    const std::string message = MailFileMessage(path_, file.ReadAll());
    AttachmentFiles attachments = ReadAttachmentFiles(attachments_);
    std::map<std::string, std::uint64_t> sizes;
    // The mail file comes first, then the attachments in the map's key order, so unchanged files
    // give an equal identity each time.
    MessageIdentity identity{file.Identity()};
    for (const auto& [part, attachment] : attachments.ByPart) {
        sizes.emplace(part, attachment.Size());
        identity.push_back(attachment.Identity());
    }
    const RebuildPlan plan = PlanRebuild(message, sizes);
    BuiltText text(RebuiltSize(message, plan), inMemoryLimit);
    WriteRebuilt(
        message, plan,
        [&](const std::string& part, std::uint64_t offset, std::span<char> buffer) {
            return attachments.ByPart.at(part).ReadAt(offset, buffer);
        },
        [&](std::string_view piece) { text.Append(piece); });
    attachments.Problems.insert(attachments.Problems.end(), plan.Problems.begin(), plan.Problems.end());
    return std::make_shared<const BuiltMessage>(
        BuiltMessage{file.Stamp(), std::move(identity), std::move(text), base::Joined(attachments.Problems, "; ")});
}

}  // namespace source
