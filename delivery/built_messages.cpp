#include "delivery/built_messages.h"

#include <algorithm>
#include <iterator>

namespace delivery {
namespace {

std::shared_ptr<const source::HeldMessageSource> HeldKind(
    const std::shared_ptr<const source::MessageSource>& source)
{
    return std::dynamic_pointer_cast<const source::HeldMessageSource>(source);
}

}  // namespace

BuiltMessages::BuiltMessages()
    : builderCount_(std::clamp(std::thread::hardware_concurrency(), 2u, kMostBuilders + 1) - 1)
{
}

BuiltMessages::~BuiltMessages() { Clear(); }

void BuiltMessages::SetBudget(std::size_t bytes)
{
    const std::lock_guard lock(mutex_);
    budget_ = bytes;
    while (keptBytes_ > budget_) Forget(kept_.front());
}

void BuiltMessages::Clear()
{
    std::vector<std::jthread> builders;
    {
        const std::lock_guard lock(mutex_);
        builders.swap(builders_);
        for (std::jthread& builder : builders) builder.request_stop();
    }
    builders.clear();  // joins them, outside the lock they finish with
    const std::lock_guard lock(mutex_);
    slots_.clear();
    queue_.clear();
    kept_.clear();
    keptBytes_ = 0;
}

void BuiltMessages::Adopt(std::vector<source::PrebuiltMessage> messages)
{
    Clear();
    const std::lock_guard lock(mutex_);
    for (source::PrebuiltMessage& message : messages) {
        // Later messages fill what is left but never push out earlier ones, which a client asks
        // for first.
        if (keptBytes_ + message.Message->Text.Size() <= budget_)
            Keep(message.Source, std::move(message.Message));
    }
}

std::unique_ptr<source::MessageReader> BuiltMessages::Open(const source::MessageEntry& entry)
{
    return source::OpenAsChecked(entry, [&] {
        const std::shared_ptr<const source::HeldMessageSource> held = HeldKind(entry.Source);
        return held ? OpenHeld(held) : entry.Source->Open();
    });
}

std::unique_ptr<source::MessageReader> BuiltMessages::OpenHeld(
    const std::shared_ptr<const source::HeldMessageSource>& held)
{
    std::shared_ptr<const source::BuiltMessage> message = Awaited(held.get());
    if (!message || !held->IsCurrent(*message)) {
        ++builds_;
        message = held->Build(source::kBuiltInMemory);
        const std::lock_guard lock(mutex_);
        // A builder that took it up meanwhile keeps its own.
        if (const auto slot = slots_.find(held.get()); slot == slots_.end() || !slot->second.Building)
            Keep(held, message);
    }
    return std::make_unique<source::HeldMessageReader>(std::move(message));
}

void BuiltMessages::BuildAhead(std::span<const source::MessageEntry> entries)
{
    // How many of the entries after the one answered are built ahead.
    const std::size_t lookAhead = 2 * std::size_t{builderCount_};
    const std::span<const source::MessageEntry> ahead = entries.first(std::min(entries.size(), lookAhead));
    // Files sent as they stand need no builder: their connections do not meet at the lock.
    if (std::none_of(ahead.begin(), ahead.end(), [](const source::MessageEntry& entry) {
            return dynamic_cast<const source::HeldMessageSource*>(entry.Source.get()) != nullptr;
        }))
        return;
    const std::lock_guard lock(mutex_);
    std::size_t aheadBytes = 0;
    bool queued = false;
    for (const source::MessageEntry& entry : ahead) {
        const std::shared_ptr<const source::HeldMessageSource> held = HeldKind(entry.Source);
        if (!held) continue;
        // The checked size is what the client receives, never less than what is built.
        aheadBytes += static_cast<std::size_t>(std::max<std::int64_t>(entry.Size, 0));
        if (aheadBytes > budget_) break;
        if (!slots_.try_emplace(held.get(), Slot{held, nullptr, false, {}}).second) continue;
        queue_.push_back(held.get());
        queued = true;
    }
    if (!queued) return;
    if (builders_.empty()) {
        for (unsigned i = 0; i < builderCount_; ++i)
            builders_.emplace_back([this](std::stop_token stop) { BuildQueued(stop); });
    }
    changed_.notify_all();
}

std::size_t BuiltMessages::Budget() const
{
    const std::lock_guard lock(mutex_);
    return budget_;
}

std::size_t BuiltMessages::KeptBytes() const
{
    const std::lock_guard lock(mutex_);
    return keptBytes_;
}

std::shared_ptr<const source::BuiltMessage> BuiltMessages::Awaited(Key key)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        const auto slot = slots_.find(key);
        return slot == slots_.end() || !slot->second.Building;
    });
    const auto slot = slots_.find(key);
    if (slot == slots_.end()) return nullptr;
    if (!slot->second.Message) {
        // Queued but not begun: building it here is sooner than waiting for a builder.
        Forget(key);
        return nullptr;
    }
    kept_.splice(kept_.end(), kept_, slot->second.Use);
    return slot->second.Message;
}

void BuiltMessages::BuildQueued(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return !queue_.empty(); })) {
        const Key key = queue_.front();
        queue_.pop_front();
        const auto slot = slots_.find(key);
        if (slot == slots_.end() || slot->second.Message || slot->second.Building) continue;
        slot->second.Building = true;
        const std::shared_ptr<const source::HeldMessageSource> held = slot->second.Source;
        lock.unlock();
        std::shared_ptr<const source::BuiltMessage> message;
        try {
            ++builds_;
            message = held->Build(source::kBuiltInMemory);
        } catch (...) {
            // Left to the RETR, which builds it again and answers why it cannot be read.
        }
        lock.lock();
        if (message) Keep(held, std::move(message));
        else Forget(key);
        changed_.notify_all();
    }
}

void BuiltMessages::Keep(const std::shared_ptr<const source::HeldMessageSource>& held,
                         std::shared_ptr<const source::BuiltMessage> message)
{
    const Key key = held.get();
    Forget(key);
    if (!message->Text.InMemory()) return;
    const auto size = static_cast<std::size_t>(message->Text.Size());
    if (size > budget_) return;
    while (keptBytes_ + size > budget_) Forget(kept_.front());
    kept_.push_back(key);
    slots_.insert_or_assign(key, Slot{held, std::move(message), false, std::prev(kept_.end())});
    keptBytes_ += size;
}

void BuiltMessages::Forget(Key key)
{
    const auto slot = slots_.find(key);
    if (slot == slots_.end()) return;
    if (slot->second.Message) {
        keptBytes_ -= static_cast<std::size_t>(slot->second.Message->Text.Size());
        kept_.erase(slot->second.Use);
    }
    slots_.erase(slot);
}

}  // namespace delivery
