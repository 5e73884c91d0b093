#include "delivery/built_messages.h"

#include <algorithm>
#include <iterator>

#include "source/message_text.h"

namespace delivery {
namespace {

std::shared_ptr<const source::HeldMessageSource> HeldKind(
    const std::shared_ptr<const source::MessageSource>& source)
{
    return std::dynamic_pointer_cast<const source::HeldMessageSource>(source);
}

bool IsHeldKind(const source::MessageEntry& entry)
{
    return dynamic_cast<const source::HeldMessageSource*>(entry.Source.get()) != nullptr;
}

// Whether entry, of a kind served as it stands, is read ahead: checked, and not large.
bool ReadsAheadAsItStands(const source::MessageEntry& entry)
{
    return entry.Size >= 0 && entry.Size < BuiltMessages::kMostReadAhead && !IsHeldKind(entry);
}

// The whole RETR reply of entry, from its file as the check read it; null where the client is to
// be told more than the file holds (left to the RETR, which logs it). Throws MessageReadError.
std::shared_ptr<const std::string> ReadReply(const source::MessageEntry& entry)
{
    const std::unique_ptr<source::MessageReader> reader =
        source::OpenAsChecked(entry, [&] { return entry.Source->Open(); });
    std::string bytes;
    while (reader->ReadPiece(bytes)) {
    }
    if (!reader->Problem().empty()) return nullptr;
    return std::make_shared<const std::string>(
        source::RetrText(bytes, "+OK " + std::to_string(entry.Size) + " octets\r\n"));
}

}  // namespace

std::size_t BuiltMessages::Slot::Bytes() const
{
    if (Message) return static_cast<std::size_t>(Message->Text.Size());
    return Reply ? Reply->size() : 0;
}

BuiltMessages::BuiltMessages()
    : builderCount_(std::clamp(std::thread::hardware_concurrency(), 2u, kMostBuilders + 1) - 1)
{
}

BuiltMessages::~BuiltMessages() { Clear(); }

void BuiltMessages::SetBudget(std::size_t bytes)
{
    const std::lock_guard lock(mutex_);
    budget_ = bytes;
    while (keptBytes_ > budget_) ForgetLeastWanted();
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
    keptReplies_.clear();
    keptBytes_ = 0;
    replyBytes_ = 0;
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
    const std::span<const source::MessageEntry> ahead = entries.first(std::min(entries.size(), LookAhead()));
    // Files sent as they stand need no builder here: their connections do not meet at the lock.
    if (std::none_of(ahead.begin(), ahead.end(), IsHeldKind)) return;
    const std::lock_guard lock(mutex_);
    if (QueueAhead(ahead, nullptr)) WakeBuilders();
}

std::shared_ptr<const std::string> BuiltMessages::ReadyReply(std::span<const source::MessageEntry> entries,
                                                             std::size_t index, ReadAheadMark& mark)
{
    const std::size_t next = index + 1;
    const std::size_t end = std::min(entries.size(), next + LookAhead());
    std::unique_lock lock(mutex_);
    // A session that skips about starts its window anew.
    if (mark.QueuedTo < next || mark.QueuedTo > next + LookAhead()) mark.QueuedTo = next;
    // Refilled once half of it was retrieved: most retrievals then queue nothing and wake no
    // builder.
    if (budget_ > 0 && mark.QueuedTo <= next + LookAhead() / 2 && next < end) {
        if (QueueAhead(entries.subspan(next, end - next), &mark)) WakeBuilders();
        mark.QueuedTo = end;
    }
    const source::MessageEntry& entry = entries[index];
    if (!ReadsAheadAsItStands(entry)) return nullptr;
    const Key key = entry.Source.get();
    auto slot = slots_.find(key);
    // Being read for another session: waited for, so that sessions at the same place read each
    // file once. A session that caught up with its own reads (a pipelining client) opens the file
    // sooner than a builder would end.
    if (slot != slots_.end() && slot->second.Building && slot->second.QueuedBy != &mark) {
        AwaitBuild(lock, key);
        slot = slots_.find(key);
    }
    if (slot == slots_.end()) return nullptr;
    if (!slot->second.Reply) {
        // Queued but not begun: the caller opens it sooner than a builder would.
        if (!slot->second.Building) Forget(key);
        return nullptr;
    }
    keptReplies_.splice(keptReplies_.end(), keptReplies_, slot->second.Use);
    return slot->second.Reply;
}

bool BuiltMessages::QueueAhead(std::span<const source::MessageEntry> entries, const ReadAheadMark* files)
{
    std::size_t aheadBytes = 0;
    bool queued = false;
    for (const source::MessageEntry& entry : entries) {
        const bool held = IsHeldKind(entry);
        if (!held && !(files && ReadsAheadAsItStands(entry))) continue;
        // The checked size is what the client receives, never less than what is built.
        aheadBytes += static_cast<std::size_t>(std::max<std::int64_t>(entry.Size, 0));
        if (aheadBytes > (held ? budget_ : std::min(budget_, kMostRepliesKept))) break;
        const Key key = entry.Source.get();
        if (slots_.contains(key)) continue;
        Slot slot;
        if (held) slot.Source = HeldKind(entry.Source);
        else slot.Entry = entry;
        slot.QueuedBy = files;
        slots_.emplace(key, std::move(slot));
        queue_.push_back(key);
        queued = true;
    }
    return queued;
}

void BuiltMessages::WakeBuilders()
{
    if (builders_.empty()) {
        for (unsigned i = 0; i < builderCount_; ++i)
            builders_.emplace_back([this](std::stop_token stop) { BuildQueued(stop); });
    }
    // One, which takes what was queued in order: builders woken together only met at the lock.
    // Another is woken when more is queued while it works.
    queued_.notify_one();
}

void BuiltMessages::AwaitBuild(std::unique_lock<std::mutex>& lock, Key key)
{
    const auto building = [&] {
        const auto slot = slots_.find(key);
        return slot != slots_.end() && slot->second.Building;
    };
    if (!building()) return;
    ++awaiting_;
    built_.wait(lock, [&] { return !building(); });
    --awaiting_;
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
    AwaitBuild(lock, key);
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
    while (queued_.wait(lock, stop, [this] { return !queue_.empty(); })) {
        const Key key = queue_.front();
        queue_.pop_front();
        const auto slot = slots_.find(key);
        if (slot == slots_.end() || slot->second.Built() || slot->second.Building) continue;
        slot->second.Building = true;
        const std::shared_ptr<const source::HeldMessageSource> held = slot->second.Source;
        const source::MessageEntry entry = slot->second.Entry;
        lock.unlock();
        std::shared_ptr<const source::BuiltMessage> message;
        std::shared_ptr<const std::string> reply;
        try {
            if (held) {
                ++builds_;
                message = held->Build(source::kBuiltInMemory);
            } else {
                ++readsAhead_;
                reply = ReadReply(entry);
            }
        } catch (...) {
            // Left to the RETR, which opens it again and answers why it cannot be read.
        }
        lock.lock();
        if (message) Keep(held, std::move(message));
        else if (reply) KeepReply(entry, std::move(reply));
        else Forget(key);
        if (awaiting_ > 0) built_.notify_all();
    }
}

void BuiltMessages::Keep(const std::shared_ptr<const source::HeldMessageSource>& held,
                         std::shared_ptr<const source::BuiltMessage> message)
{
    const Key key = held.get();
    Forget(key);
    if (!message->Text.InMemory()) return;
    Slot slot;
    slot.Source = held;
    slot.Message = std::move(message);
    KeepSlot(key, std::move(slot));
}

void BuiltMessages::KeepReply(const source::MessageEntry& entry, std::shared_ptr<const std::string> reply)
{
    const Key key = entry.Source.get();
    Forget(key);
    Slot slot;
    slot.Entry = entry;
    slot.Reply = std::move(reply);
    KeepSlot(key, std::move(slot));
}

void BuiltMessages::KeepSlot(Key key, Slot slot)
{
    const std::size_t size = slot.Bytes();
    const bool reply = slot.Reply != nullptr;
    if (size > budget_ || (reply && size > kMostRepliesKept)) return;
    while (reply && replyBytes_ + size > kMostRepliesKept) Forget(keptReplies_.front());
    while (keptBytes_ + size > budget_) ForgetLeastWanted();
    std::list<Key>& uses = reply ? keptReplies_ : kept_;
    uses.push_back(key);
    slot.Use = std::prev(uses.end());
    slots_.insert_or_assign(key, std::move(slot));
    keptBytes_ += size;
    if (reply) replyBytes_ += size;
}

void BuiltMessages::ForgetLeastWanted()
{
    // A file's reply is read again sooner than a converted message is built again.
    Forget(keptReplies_.empty() ? kept_.front() : keptReplies_.front());
}

void BuiltMessages::Forget(Key key)
{
    const auto slot = slots_.find(key);
    if (slot == slots_.end()) return;
    if (slot->second.Built()) {
        keptBytes_ -= slot->second.Bytes();
        if (slot->second.Reply) {
            replyBytes_ -= slot->second.Bytes();
            keptReplies_.erase(slot->second.Use);
        } else {
            kept_.erase(slot->second.Use);
        }
    }
    slots_.erase(slot);
}

}  // namespace delivery
