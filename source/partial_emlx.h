#pragma once
// Apple Mail's partial messages: …/Messages/NNN.partial.emlx holds the message with the bodies of
// some parts left out; each such part's bytes are the one file of …/Attachments/NNN/<part>/, where
// <part> is the part's number ("2", "1.2"). Rebuilding puts those bytes back and leaves every other
// byte of the message as it is. Paths are native byte strings. Any thread may call these.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace source {

// For a path ending in "Messages/NNN.partial.emlx" (the suffix in any case): the folder
// "Attachments/NNN" beside the Messages folder when it exists; nothing otherwise.
std::optional<std::string> PartialEmlxAttachmentsFolder(const std::string& emlxPath);

struct AttachmentFiles {
    std::map<std::string, std::string> ByPart;  // part number → the attachment file's bytes
    std::vector<std::string> Problems;
};

// The attachment file of each part folder of an attachments folder. A part folder that holds no
// file is left out (its part is reported missing when rebuilding); one with more than one file,
// or whose file cannot be read, is left out and reported.
AttachmentFiles ReadAttachmentFiles(const std::string& attachmentsFolder);

struct RebuiltMessage {
    std::string Bytes;
    std::vector<std::string> Problems;  // one text per part left as it was, or file left unused
};

// The message (the emlx's message bytes, without its count line) with the attachments put back.
// A part gets its attachment when its number matches, it has an X-Apple-Content-Length header and
// its body is empty (nothing or only line breaks): the bytes are inserted where the body starts,
// base64-encoded in lines of 76 with the message's own line break when its
// Content-Transfer-Encoding is base64, else as they are. Parts are numbered as in IMAP: a
// multipart's parts 1, 2, … and theirs 1.1, 1.2, …; a message that is not multipart is section 1.
// A part awaiting an attachment that is not there stays as it is and is reported.
RebuiltMessage RebuildPartialMessage(std::string_view message,
                                     const std::map<std::string, std::string>& attachments);

}  // namespace source
