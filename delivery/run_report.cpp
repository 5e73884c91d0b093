#include "delivery/run_report.h"

namespace delivery {

std::string GroupedNumber(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return value < 0 ? "-" + digits : digits;
}

void RunReport::Start(int total)
{
    const std::lock_guard lock(mutex_);
    total_ = total;
    sent_.clear();
    failed_.clear();
}

void RunReport::MarkSent(std::int32_t number)
{
    const std::lock_guard lock(mutex_);
    sent_.insert(number);
    failed_.erase(number);
}

void RunReport::MarkFailed(std::int32_t number, Failure failure)
{
    const std::lock_guard lock(mutex_);
    if (!sent_.contains(number)) failed_.insert_or_assign(number, std::move(failure));
}

std::string RunReport::Summary() const
{
    const std::lock_guard lock(mutex_);
    std::string text = "Sent " + GroupedNumber(static_cast<std::int64_t>(sent_.size())) + " of " +
                       GroupedNumber(total_) + " messages";
    if (!failed_.empty())
        text += "; " + GroupedNumber(static_cast<std::int64_t>(failed_.size())) + " failed (see log)";
    return text;
}

RunReport::Tally RunReport::Counts() const
{
    const std::lock_guard lock(mutex_);
    return {total_, static_cast<std::int64_t>(sent_.size()),
            static_cast<std::int64_t>(failed_.size())};
}

bool RunReport::AnythingWentOut() const
{
    const std::lock_guard lock(mutex_);
    return !sent_.empty() || !failed_.empty();
}

bool RunReport::EverythingSent() const
{
    const std::lock_guard lock(mutex_);
    return total_ > 0 && sent_.size() == static_cast<std::size_t>(total_);
}

}  // namespace delivery
