#pragma once
// What both services deliver in one run: the message list of the search (message n is entry n-1),
// the POP3 view of it, the messages built ahead and kept within one budget, opening an entry to
// send, and the report of what either service sent.
//
// The POP3 view is the list until a client's download empties it, so that the next POP3 client
// finds nothing left to fetch; the list itself, which IMAP serves, stays as it is for the run, so
// a syncing client never sees its messages vanish. The owner's thread (the bridge controller's)
// loads and changes it while no connection runs; connection threads open, build ahead and report.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/thread_owner.h"
#include "delivery/built_messages.h"
#include "delivery/entry_opener.h"
#include "delivery/run_report.h"
#include "source/held_message.h"
#include "source/message_list.h"

namespace delivery {

class Delivery : public EntryOpener {
public:
    // Owner's thread, while no connection runs. served: the checked entries in list order; built:
    // the messages the check built, kept as far as the budget holds them. The POP3 view shows the
    // same list.
    void Load(std::vector<source::MessageEntry> served, std::vector<source::PrebuiltMessage> built);
    // Owner's thread, while no connection runs: nothing listed, nothing kept (a new search begins).
    void Clear();
    // Owner's thread, while no connection runs: the most that kept built messages take, the check's
    // included (BuiltBudget is what a search keeps of what it built).
    void SetBudget(std::size_t bytes);
    std::size_t BuiltBudget() const { return built_.Budget(); }   // any thread
    std::size_t KeptBytes() const { return built_.KeptBytes(); }  // any thread

    // Owner's thread: a run begins with connections to come, over what the POP3 view holds (the
    // whole list, or nothing after a download); its report counts from nothing.
    void StartRun();
    // Owner's thread: no connection runs any more (a start that failed), what is kept stays.
    void StopServing();
    // Owner's thread, once no connection runs: the builders end and what they built is dropped.
    void EndRun();
    // Owner's thread: a POP3 download ended; POP3 serves nothing more in this run, IMAP all of it.
    void EmptyPop3View();

    // Any thread.
    const source::MessageList& Listed() const { return listed_; }
    const source::MessageList& Pop3View() const { return pop3View_; }
    RunReport& Report() { return report_; }
    const RunReport& Report() const { return report_; }
    // How many messages were built since the delivery was made, by the check excluded: a message
    // kept is served without one.
    std::uint64_t Builds() const { return built_.Builds(); }
    // How many files served as they stand were read ahead since the delivery was made.
    std::uint64_t ReadsAhead() const { return built_.ReadsAhead(); }

    // Connection threads: entry's message from what is kept, else from its source.
    std::unique_ptr<source::MessageReader> Open(const source::MessageEntry& entry) override;
    // Connection threads: the entries a client is likely to ask for next are built ahead.
    void BuildAhead(std::span<const source::MessageEntry> entries) { built_.BuildAhead(entries); }
    // Connection threads: RETR of entries[index]; see BuiltMessages::ReadyReply.
    std::shared_ptr<const std::string> ReadyReply(std::span<const source::MessageEntry> entries,
                                                  std::size_t index, ReadAheadMark& mark)
    {
        return built_.ReadyReply(entries, index, mark);
    }

private:
    void AssertNoConnection() const;

    base::ThreadOwner owner_;
    std::atomic<bool> serving_{false};
    source::MessageList listed_;
    source::MessageList pop3View_;
    BuiltMessages built_;
    RunReport report_;
};

}  // namespace delivery
