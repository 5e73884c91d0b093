/*
 * Lists the folders and messages of a PST file as two flat arrays. ListDataFile settles the code
 * page first, then finds the top of the IPM subtree and hands it, or the root folder when none is
 * found, to Walk. Walk goes down the tree and appends to the shared contents: a path for a folder,
 * and for a message an entry that points back to its folder by index. A message that raises a read
 * error stays in the list with a Problem text, so one damaged item does not end the listing.
 */
#include "pst/data_file.h"

#include <algorithm>

#include "msg/headers.h"
#include "msg/property_tags.h"
#include "msg/read_error.h"
#include "pst/item_properties.h"

namespace pst {
namespace {

constexpr std::uint16_t kIpmSubtreeEntryId = 0x35E0;
// An entry identifier ends with the node identifier of what it names.
constexpr std::size_t kNodeIdentifierSize = 4;
// Folders nested deeper than this are not walked: a damaged file may loop.
constexpr int kDeepestFolder = 64;

std::uint32_t IdentifierOf(libpff_item_t* item)
{
    std::uint32_t identifier = 0;
    libpff_item_get_identifier(item, &identifier, nullptr);
    return identifier;
}

std::string NameOf(libpff_item_t* folder)
{
    std::size_t size = 0;
    if (libpff_folder_get_utf8_name_size(folder, &size, nullptr) != 1 || size == 0) return {};
    std::string name(size, '\0');
    if (libpff_folder_get_utf8_name(folder, reinterpret_cast<uint8_t*>(name.data()), size,
                                    nullptr) != 1)
        return {};
    // The size libpff gives counts the closing zero, so "Inbox" arrives as 6 bytes and is cut to 5
    // here.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    // Folder joins names with '/', so a folder called "A/B" becomes "A-B" and cannot pass for two
    // levels.
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// The store's own code page, when it names one.
std::uint32_t StoreCodePage(const PffFile& file)
{
    libpff_item_t* store = nullptr;
    if (libpff_file_get_message_store(file.Get(), &store, nullptr) != 1) return 0;
    const ItemProperties properties(Shared(Item(store)), 0, ItemProperties::Kind::Message, 0);
    try {
        // The message code page is preferred over the internet one. A read error gives 0, as when
        // neither is there, and ListDataFile then takes its fallback.
        for (const std::uint16_t id : {msg::tag::kMessageCodePage, msg::tag::kInternetCodePage}) {
            if (const auto codePage = properties.Long(id)) return *codePage;
        }
    } catch (const msg::ReadError&) {
    }
    return 0;
}

// The node identifier of the top of the IPM subtree, from the store; 0 when it names none.
std::uint32_t IpmSubtreeIdentifier(const PffFile& file)
{
    libpff_item_t* store = nullptr;
    if (libpff_file_get_message_store(file.Get(), &store, nullptr) != 1) return 0;
    const ItemProperties properties(Shared(Item(store)), 0, ItemProperties::Kind::Message, 0);
    try {
        const auto entryId = properties.Raw(kIpmSubtreeEntryId, msg::type::kBinary);
        if (!entryId || entryId->size() < kNodeIdentifierSize) return 0;
        std::uint32_t identifier = 0;
        // The last four bytes are put together lowest first: 22 80 00 00 in hex gives 0x8022.
        for (std::size_t i = 0; i < kNodeIdentifierSize; ++i)
            identifier |= static_cast<std::uint32_t>(static_cast<unsigned char>(
                              (*entryId)[entryId->size() - kNodeIdentifierSize + i]))
                          << (8 * i);
        return identifier;
    } catch (const msg::ReadError&) {
        return 0;
    }
}

class Walk {
public:
    explicit Walk(DataFileContents& contents) : contents_(contents) {}

    void Folder(libpff_item_t* folder, const std::string& path, int depth)
    {
        // The index is taken before the push and before any subfolder is added, so it is the
        // position of this folder's own path; a parent always comes before its children.
        const std::size_t index = contents_.Folders.size();
        contents_.Folders.push_back(path);
        Messages(folder, index);
        // The top is depth 0. A folder at depth 64 still has its messages listed, but its
        // subfolders are not entered.
        if (depth >= kDeepestFolder) return;
        int count = 0;
        if (libpff_folder_get_number_of_sub_folders(folder, &count, nullptr) != 1) return;
        for (int i = 0; i < count; ++i) {
            libpff_item_t* child = nullptr;
            if (libpff_folder_get_sub_folder(folder, i, &child, nullptr) != 1) continue;
            // Keeps the child alive through the recursion below, which uses only the bare pointer,
            // and frees it at the end of the turn.
            const Item owned(child);
            const std::string name = NameOf(child);
            // The number is the folder's place among its siblings: a nameless third subfolder of
            // "Inbox" gets the path "Inbox/Folder 3".
            const std::string label = name.empty() ? "Folder " + std::to_string(i + 1) : name;
            Folder(child, path.empty() ? label : path + "/" + label, depth + 1);
        }
    }

private:
    void Messages(libpff_item_t* folder, std::size_t index)
    {
        int count = 0;
        ErrorSlot error;
        if (libpff_folder_get_number_of_sub_messages(folder, &count, &error) != 1) return;
        for (int i = 0; i < count; ++i) {
            ListedItem listed;
            listed.Folder = index;
            libpff_item_t* message = nullptr;
            ErrorSlot itemError;
            if (libpff_folder_get_sub_message(folder, i, &message, &itemError) != 1) {
                listed.Problem = "item " + std::to_string(i + 1) + " of its folder cannot be read";
                contents_.Items.push_back(std::move(listed));
                continue;
            }
            const std::shared_ptr<libpff_item_t> item = Shared(Item(message));
            listed.Identifier = IdentifierOf(item.get());
            // What was read before an error is kept: if the delivery time fails, the identifier
            // and marks stay and Problem is set beside them.
            try {
                const ItemProperties properties(item, 0, ItemProperties::Kind::Message, 0);
                listed.Marks = msg::MarksOf(properties);
                if (const auto delivered = properties.Time(msg::tag::kMessageDeliveryTime))
                    listed.Delivered = msg::UnixSecondsOf(*delivered);
            } catch (const msg::ReadError& failed) {
                listed.Problem = failed.what();
            }
            contents_.Items.push_back(std::move(listed));
        }
    }

    DataFileContents& contents_;
};

// The folder with that identifier at or below folder; null when there is none.
Item FindFolder(libpff_item_t* folder, std::uint32_t identifier, int depth)
{
    int count = 0;
    if (depth >= kDeepestFolder ||
        libpff_folder_get_number_of_sub_folders(folder, &count, nullptr) != 1)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* child = nullptr;
        if (libpff_folder_get_sub_folder(folder, i, &child, nullptr) != 1) continue;
        Item owned(child);
        // A child is tested before its own subfolders are searched. Returning it hands ownership
        // to the caller, while children that do not lead to a match are freed as the loop goes on.
        if (IdentifierOf(child) == identifier) return owned;
        if (Item found = FindFolder(child, identifier, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

DataFileContents ListDataFile(const PffFile& file, std::uint32_t fallbackCodePage)
{
    DataFileContents contents;
    contents.CodePage = StoreCodePage(file);
    if (!contents.CodePage) contents.CodePage = fallbackCodePage;
    if (contents.CodePage)
        libpff_file_set_ascii_codepage(file.Get(), static_cast<int>(contents.CodePage), nullptr);

    ErrorSlot error;
    libpff_item_t* found = nullptr;
    if (libpff_file_get_root_folder(file.Get(), &found, &error) != 1)
        error.Throw("its folders cannot be read");
    Item root(found);
    Item top;
    if (const std::uint32_t subtree = IpmSubtreeIdentifier(file))
        top = FindFolder(root.get(), subtree, 0);
    // The empty path makes the top entry 0 of Folders and leaves its children without a leading
    // slash: "Inbox", not "/Inbox".
    Walk(contents).Folder(top ? top.get() : root.get(), "", 0);
    return contents;
}

}  // namespace pst
