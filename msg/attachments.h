#pragma once
// The attachments of a message as MIME parts: files stored by value and attached messages (which
// are converted in turn, nested at most a few levels). Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "msg/boundaries.h"
#include "msg/mime_parts.h"
#include "msg/notes.h"
#include "msg/property_store.h"
#include "msg/string_code_pages.h"

namespace msg {

// Attached messages deeper than this are replaced by a short note.
constexpr int kMaxMessageNesting = 4;

struct Attachment {
    MimePart Part;           // disposition "attachment"
    std::string ContentId;         // without angle brackets; empty when it has none
};

// In the order of their storages. depth: how deeply message itself is nested (0: the file's own).
// An attached message's notes go to notes.
std::vector<Attachment> ReadAttachments(const PropertyStore& message, StringCodePages& codePages,
                                        Boundaries& boundaries, Notes& notes, int depth);

// The MIME type for a file name by its extension; application/octet-stream when unknown.
std::string MimeTypeForFileName(const std::string& fileName);

}  // namespace msg
