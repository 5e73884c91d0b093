/*
 * Tallies a run under one mutex: Start resets the figures, the marks record a message as sent or
 * failed, with sent winning in either order, and the readers take their figures under a single
 * lock so that they agree.
 */
#include "delivery/run_report.h"

#include <algorithm>

namespace delivery {

std::string GroupedNumber(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so positions still to come stay valid: 1234567 gets commas at 4 and
    // then at 1, giving 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return value < 0 ? "-" + digits : digits;
}

void RunReport::Start(int total)
{
    const std::lock_guard lock(mutex_);
    total_ = total;
    // Flags are indexed by message number, so a total of 3 needs slots 0 to 3.
    sent_.assign(static_cast<std::size_t>(std::max(total, 0)) + 1, false);
    sentCount_ = 0;
    failed_.clear();
}

void RunReport::MarkSent(std::int32_t number)
{
    if (number < 0) return;
    const auto at = static_cast<std::size_t>(number);
    const std::lock_guard lock(mutex_);
    if (at >= sent_.size()) sent_.resize(at + 1, false);
    if (!sent_[at]) {
        sent_[at] = true;
        ++sentCount_;
    }
    if (!failed_.empty()) failed_.erase(number);
}

void RunReport::MarkFailed(std::int32_t number, Failure failure)
{
    const std::lock_guard lock(mutex_);
    // A negative number has no flag, so its failure is kept, while a failure after a full send is
    // dropped.
    const bool sent = number >= 0 && static_cast<std::size_t>(number) < sent_.size() &&
                      sent_[static_cast<std::size_t>(number)];
    if (!sent) failed_.insert_or_assign(number, std::move(failure));
}

std::string RunReport::Summary() const
{
    const std::lock_guard lock(mutex_);
    std::string text = "Sent " + GroupedNumber(sentCount_) + " of " +
                       GroupedNumber(total_) + " messages";
    if (!failed_.empty())
        text += "; " + GroupedNumber(static_cast<std::int64_t>(failed_.size())) + " failed (see log)";
    return text;
}

RunReport::Tally RunReport::Counts() const
{
    const std::lock_guard lock(mutex_);
    return {total_, sentCount_,
            static_cast<std::int64_t>(failed_.size())};
}

bool RunReport::AnythingWentOut() const
{
    const std::lock_guard lock(mutex_);
    return sentCount_ > 0 || !failed_.empty();
}

bool RunReport::EverythingSent() const
{
    const std::lock_guard lock(mutex_);
    // An empty run does not count as sent.
    return total_ > 0 && sentCount_ == total_;
}

}  // namespace delivery
