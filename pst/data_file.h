#pragma once
// The contents of an Outlook data file (.pst, .ost): the folders of its IPM subtree, where the
// user's mail lives (the root's search folders and each folder's hidden configuration items left
// out), and the items each folder holds. Any thread; one file at a time on a thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msg/outlook_marks.h"
#include "pst/pff_handles.h"

namespace pst {

struct ListedItem {
    std::uint32_t Identifier = 0;  // the item's node identifier, which stays when Outlook rewrites
    std::size_t Folder = 0;        // its folder, an index of DataFileContents::Folders
    msg::OutlookMarks Marks;
    std::optional<std::int64_t> Delivered;  // PR_MESSAGE_DELIVERY_TIME, as Unix time
    std::string Problem;                    // why the item cannot be read; "" when it can
};

struct DataFileContents {
    // The folders below the top of the IPM subtree, as paths of their names joined with '/' (a
    // '/' inside a name becomes '-'); the top itself first, as "".
    std::vector<std::string> Folders;
    std::vector<ListedItem> Items;
    std::uint32_t CodePage = 0;  // of the file's 8-bit strings
};

// Sets the file's code page (its store's, else fallbackCodePage) and lists it. Throws PffError
// when not even its folders can be read.
DataFileContents ListDataFile(const PffFile& file, std::uint32_t fallbackCodePage);

}  // namespace pst
