#include "source/message_text.h"

#include <algorithm>

namespace source {
namespace {

using source::MessageLineEncoder;

// No input byte yields more than two output bytes (a break becomes CR LF, a leading "." doubles),
// so this never reallocates.
std::size_t RetrCapacity(std::size_t inputSize) { return 2 * inputSize + 8; }

}  // namespace

std::string RetrText(std::string_view messageBytes, std::string head)
{
    std::string out = std::move(head);
    out.reserve(out.size() + RetrCapacity(messageBytes.size()));
    MessageLineEncoder lines;
    lines.Feed(messageBytes, out);
    lines.Finish(out);
    out.append(kRetrEnd);
    return out;
}

std::string TopText(std::string_view messageBytes, std::int32_t bodyLines, std::string head)
{
    std::string out = std::move(head);
    // A negative count reads as none.
    MessageLineEncoder lines(std::max<std::int32_t>(bodyLines, 0));
    lines.Feed(messageBytes, out);
    lines.Finish(out);
    out.append(".\r\n");
    return out;
}

}  // namespace source
