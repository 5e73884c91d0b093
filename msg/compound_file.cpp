#include "msg/compound_file.h"

#include <cstring>

#include "msg/read_error.h"

namespace msg {
namespace {

constexpr unsigned char kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool IsStorage(GsfInput* input)
{
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

}  // namespace

Storage Storage::OpenRoot(std::string_view bytes)
{
    if (bytes.size() < sizeof kCompoundFileSignature ||
        std::memcmp(bytes.data(), kCompoundFileSignature, sizeof kCompoundFileSignature) != 0) {
        throw ReadError("it is not a compound file, the storage format that Outlook saves messages in");
    }
    GObjectPtr<GsfInput> memory(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                                     static_cast<gsf_off_t>(bytes.size()), FALSE));
    GError* error = nullptr;
    GObjectPtr<GsfInfile> root(gsf_infile_msole_new(memory.get(), &error));
    if (!root) {
        std::string reason = "its compound file structure is damaged";
        if (error) {
            reason += std::string(" (") + error->message + ")";
            g_error_free(error);
        }
        throw ReadError(reason);
    }
    return Storage(std::move(root), bytes.size());
}

GObjectPtr<GsfInput> Storage::Child(const std::string& name) const
{
    // By index, so that a child that is listed but cannot be opened (its sector chain is broken)
    // is told apart from one that is not there.
    const int count = gsf_infile_num_children(infile_.get());
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(infile_.get(), i);
        if (!childName || name != childName) continue;
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(infile_.get(), i));
        if (!child) throw ReadError("a part of it runs into sectors that are missing or out of range");
        return child;
    }
    return nullptr;
}

std::optional<Storage> Storage::ChildStorage(const std::string& name) const
{
    GObjectPtr<GsfInput> child = Child(name);
    if (!child || !IsStorage(child.get())) return std::nullopt;
    return Storage(GObjectPtr<GsfInfile>(GSF_INFILE(child.release())), sizeLimit_);
}

GObjectPtr<GsfInput> Storage::ChildStream(const std::string& name) const
{
    GObjectPtr<GsfInput> child = Child(name);
    if (child && IsStorage(child.get())) return nullptr;
    return child;
}

std::vector<std::string> Storage::ChildNames() const
{
    std::vector<std::string> names;
    const int count = gsf_infile_num_children(infile_.get());
    for (int i = 0; i < count; ++i) {
        if (const char* name = gsf_infile_name_by_index(infile_.get(), i)) names.emplace_back(name);
    }
    return names;
}

std::string ReadStream(GsfInput* stream, std::size_t limit)
{
    const gsf_off_t size = gsf_input_size(stream);
    if (size < 0 || static_cast<std::size_t>(size) > limit) {
        throw ReadError("a stream in it claims to be larger than the file");
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // gsf_input_seek is true when it fails.
    if (size > 0 && (gsf_input_seek(stream, 0, G_SEEK_SET) ||
                     !gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8*>(bytes.data())))) {
        throw ReadError("a stream in it runs into sectors that are missing or out of range");
    }
    return bytes;
}

}  // namespace msg
