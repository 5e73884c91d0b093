#pragma once
// Apple Mail's partial messages: …/Messages/NNN.partial.emlx holds the message with the bodies of
// some parts left out; each such part's bytes are the one file of …/Attachments/NNN/<part>/, where
// <part> is the part's number ("2", "1.2"). Rebuilding puts those bytes back and leaves every other
// byte of the message as it is. Paths are native byte strings. Any thread may call these.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source/folder_root.h"
#include "source/message_file.h"

namespace source {

struct AttachmentsFolder {
    std::string Path;  // as shown
    FilePlace Place;
};

// For a file whose place in the searched folder ends in "Messages/NNN.partial.emlx" (the suffix
// in any case): the folder "Attachments/NNN" beside the Messages folder when it exists there;
// nothing otherwise, nor when the Messages folder is the searched folder itself, as its
// attachments then lie outside it.
std::optional<AttachmentsFolder> PartialEmlxAttachmentsFolder(const FilePlace& emlx);

// An attachment file larger than this is left out and reported: its part, base64-encoded, would
// come to more than 4 GiB, far above what any mail system carries (a sparse file of many GB is no
// attachment Apple Mail kept).
inline constexpr std::uint64_t kLargestAttachment = std::uint64_t{3} << 30;

struct AttachmentFiles {
    std::map<std::string, MessageFile> ByPart;  // part number → the attachment file, open
    std::vector<std::string> Problems;
};

// The attachment file of each part folder of an attachments folder, opened beneath the searched
// folder. A part folder that holds no file is left out (its part is reported missing when
// rebuilding); one with more than one file, whose file cannot be read, is too large, or is a
// link leading outside the searched folder, is left out and reported.
AttachmentFiles ReadAttachmentFiles(const AttachmentsFolder& folder);

// Where the attachments go into a message, found before any is read so that neither they nor
// the rebuilt message need be held whole.
struct Insertion {
    std::size_t Offset = 0;   // in the message
    std::string Before;       // line breaks that end the part's header first, where it has none
    std::string Part;         // the part number of the attachment
    std::uint64_t Bytes = 0;  // of the attachment
    bool Base64 = false;
};

struct RebuildPlan {
    std::vector<Insertion> Insertions;  // in message order
    std::string_view LineBreak;
    std::vector<std::string> Problems;  // one text per part left as it was, or file left unused
};

// The plan for the message (the emlx's message bytes, without its count line) and the sizes of
// the attachments there are, by part number.
RebuildPlan PlanRebuild(std::string_view message, const std::map<std::string, std::uint64_t>& attachments);
// The size of the rebuilt message.
std::uint64_t RebuiltSize(std::string_view message, const RebuildPlan& plan);

// Fills buffer with the bytes of the attachment of part from offset on; fewer only at its end.
using AttachmentReader = std::function<std::size_t(const std::string& part, std::uint64_t offset,
                                                   std::span<char> buffer)>;
// The rebuilt message, in pieces of at most about a megabyte handed to sink in order.
void WriteRebuilt(std::string_view message, const RebuildPlan& plan, const AttachmentReader& read,
                  const std::function<void(std::string_view)>& sink);

struct RebuiltMessage {
    std::string Bytes;
    std::vector<std::string> Problems;
};

// The message (the emlx's message bytes, without its count line) with the attachments put back.
// A part gets its attachment when its number matches, it has an X-Apple-Content-Length header and
// its body is empty (nothing or only line breaks): the bytes are inserted where the body starts,
// base64-encoded in lines of 76 with the message's own line break when its
// Content-Transfer-Encoding is base64, else as they are. Parts are numbered as in IMAP: a
// multipart's parts 1, 2, … and theirs 1.1, 1.2, …; a message that is not multipart is section 1.
// A part awaiting an attachment that is not there stays as it is and is reported. In memory, for
// attachments given whole.
RebuiltMessage RebuildPartialMessage(std::string_view message,
                                     const std::map<std::string, std::string>& attachments);

}  // namespace source
