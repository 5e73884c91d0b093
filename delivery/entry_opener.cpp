/*
 * Wraps the source's Open in a callback handed to source::OpenAsChecked; the opener has no fields,
 * so callers can share one instance.
 */
#include "delivery/entry_opener.h"

namespace delivery {
namespace {

class DirectOpener : public EntryOpener {
public:
    std::unique_ptr<source::MessageReader> Open(const source::MessageEntry& entry) override
    {
        return source::OpenAsChecked(entry, [&] { return entry.Source->Open(); });
    }
};

}  // namespace

EntryOpener& OpenerWithoutCache()
{
    static DirectOpener opener;
    return opener;
}

}  // namespace delivery
