#pragma once
// The messages that are built whole in memory (a converted Outlook message, a partial message put
// back together), built ahead of the client on a few builder threads and kept within a budget of
// bytes, so that a RETR usually finds its message ready instead of building it while the client
// waits. Files served as they stand are read ahead the same way once a client retrieves: their
// whole RETR reply is kept, so that the connection only sends it and sessions that download the
// same messages read each file once.
//
// A kept message is served only while its file has the size and time it had when it was built;
// otherwise it is built again, and served only if it is still what the check read. Kept messages
// take at most the budget; beside them only the messages being built are held. A message is built
// in memory as far as the check builds it (source::kBuiltInMemory), else to a temporary file; one
// larger than the budget is never kept, and a budget of zero builds nothing ahead.
//
// A RETR reply read ahead was made from the file as the check read it (the same files, unchanged),
// so it is served later without looking at the file again: what goes out is what was checked.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "source/held_message.h"
#include "source/message_entry.h"

namespace delivery {

// How far one session's retrievals have queued the entries after them. One connection's thread.
struct ReadAheadMark {
    std::size_t QueuedTo = 0;  // index of the first entry not queued
};

class BuiltMessages {
public:
    static constexpr std::size_t kDefaultBudget = source::kBuiltInMemory;
    // Builder threads: one for each core but one (left to the connections and the window), at
    // most this many.
    static constexpr unsigned kMostBuilders = 8;
    // A file served as it stands is read ahead only when smaller: a larger reply made in fresh
    // memory cost more in page faults than reading the file into the connection's own buffer.
    static constexpr std::int64_t kMostReadAhead = 64 * 1024;
    // The replies of files read ahead take at most this much of the budget: a client downloads
    // in order, so what it was sent is seldom asked for again, and sessions that download the
    // same files at once meet within it.
    static constexpr std::size_t kMostRepliesKept = 4 * 1024 * 1024;

    BuiltMessages();
    // Stops the builders and waits for them.
    ~BuiltMessages();
    BuiltMessages(const BuiltMessages&) = delete;
    BuiltMessages& operator=(const BuiltMessages&) = delete;

    // While no connection runs.
    void SetBudget(std::size_t bytes);
    // The builders stop (each after the build it is on) and are joined; everything kept or
    // queued is dropped.
    void Clear();

    // While no connection runs: keeps these, in order, as far as the budget holds them, in place
    // of everything kept or queued before.
    void Adopt(std::vector<source::PrebuiltMessage> messages);

    // Connection threads. The message of entry: kept, or awaited while a builder builds it, else
    // built now (and kept); a source of another kind is opened as it stands. Throws
    // MessageReadError, with source::kChangedAfterCheck where it is no longer what the check read.
    std::unique_ptr<source::MessageReader> Open(const source::MessageEntry& entry);
    // Queues to the builders the first of these entries that are built in memory, neither kept
    // nor queued yet, at most two for each builder and as many as the budget holds; starts the
    // builders on first use.
    void BuildAhead(std::span<const source::MessageEntry> entries);
    // Connection threads, for RETR of entries[index]: queues the entries after it as BuildAhead
    // does, files served as they stand included (a few at a time, as mark says the session's
    // window runs low), and returns the entry's whole RETR reply ("+OK", its lines, ".") where it
    // was read ahead, after waiting for a read under way that another session queued; else null,
    // and the caller opens it.
    std::shared_ptr<const std::string> ReadyReply(std::span<const source::MessageEntry> entries,
                                                  std::size_t index, ReadAheadMark& mark);

    // Any thread: the bytes of the messages kept now.
    std::size_t KeptBytes() const;
    // Any thread: the most a built message may take in memory.
    std::size_t Budget() const;
    // Any thread: how many messages were built since this was made.
    std::uint64_t Builds() const { return builds_; }
    // Any thread: how many files served as they stand were read ahead since this was made.
    std::uint64_t ReadsAhead() const { return readsAhead_; }

private:
    using Key = const source::MessageSource*;
    // Queued, then building, then kept; a slot whose build failed is dropped.
    struct Slot {
        // A held kind's source, or the entry of a file read ahead as it stands.
        std::shared_ptr<const source::HeldMessageSource> Source;
        source::MessageEntry Entry;
        std::shared_ptr<const source::BuiltMessage> Message;  // a held kind's, null until built
        std::shared_ptr<const std::string> Reply;             // a file's RETR reply, null until read
        bool Building = false;
        const ReadAheadMark* QueuedBy = nullptr;  // the session that queued it; only compared
        std::list<Key>::iterator Use;  // its place in kept_ or keptReplies_, once built

        bool Built() const { return Message || Reply; }
        std::size_t Bytes() const;
    };

    // The kept message of key, after waiting for its build if one is under way; null when none is
    // kept (a queued build not begun is taken back, for the caller to build at once).
    std::shared_ptr<const source::BuiltMessage> Awaited(Key key);
    std::unique_ptr<source::MessageReader> OpenHeld(const std::shared_ptr<const source::HeldMessageSource>& held);
    // Queues the first entries as BuildAhead says, and files served as they stand too for the
    // session of files where given; whether any was queued. With mutex_ held.
    bool QueueAhead(std::span<const source::MessageEntry> entries, const ReadAheadMark* files);
    // The builders are started if need be and told of what was queued. With mutex_ held.
    void WakeBuilders();
    // Waits on lock until key is not being built. With lock on mutex_.
    void AwaitBuild(std::unique_lock<std::mutex>& lock, Key key);
    // How many entries after the one answered are built ahead.
    std::size_t LookAhead() const { return 2 * std::size_t{builderCount_}; }
    // A builder's loop: takes the queued builds in order until stopped.
    void BuildQueued(std::stop_token stop);
    // Keeps message for source when it fits the budget, dropping the least recently used ones;
    // else forgets source. With mutex_ held.
    void Keep(const std::shared_ptr<const source::HeldMessageSource>& source,
              std::shared_ptr<const source::BuiltMessage> message);
    // The same for a file's RETR reply.
    void KeepReply(const source::MessageEntry& entry, std::shared_ptr<const std::string> reply);
    // Puts slot, built, last in kept_ or keptReplies_ within the budget; else forgets it. With
    // mutex_ held.
    void KeepSlot(Key key, Slot slot);
    void Forget(Key key);  // with mutex_ held
    // Forgets the least recently used reply, else the least recently used message; something is
    // kept. With mutex_ held.
    void ForgetLeastWanted();

    mutable std::mutex mutex_;
    std::condition_variable_any queued_;   // a build was queued (builders wait for it)
    std::condition_variable_any built_;    // a build has ended (connections wait for it)
    std::size_t awaiting_ = 0;             // guarded by mutex_; connections waiting on built_
    std::size_t budget_ = kDefaultBudget;  // guarded by mutex_
    std::unordered_map<Key, Slot> slots_;  // guarded by mutex_
    std::deque<Key> queue_;                // guarded by mutex_; may name slots gone since
    std::list<Key> kept_;                  // guarded by mutex_; least recently used first
    std::list<Key> keptReplies_;           // guarded by mutex_; the same, of files read ahead
    std::size_t keptBytes_ = 0;            // guarded by mutex_; of both
    std::size_t replyBytes_ = 0;           // guarded by mutex_; of keptReplies_
    const unsigned builderCount_;
    std::vector<std::jthread> builders_;   // guarded by mutex_
    std::atomic<std::uint64_t> builds_{0};
    std::atomic<std::uint64_t> readsAhead_{0};
};

}  // namespace delivery
