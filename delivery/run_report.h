#pragma once
// What one bridge run sent: the messages whose whole text went out (by RETR, or by a TOP that
// reached the message's end) and the messages that failed, with the file and the reason. A message
// sent twice counts once; one that failed and was then sent counts as sent. Any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace delivery {

class RunReport {
public:
    struct Failure {
        std::string Path;
        std::string Reason;
    };

    // Window thread, while no connection runs: a new run over total messages.
    void Start(int total);

    void MarkSent(std::int32_t number);
    void MarkFailed(std::int32_t number, Failure failure);

    // "Sent 1,201 of 1,204 messages; 3 failed (see log)", or without the part after ";" when
    // nothing failed.
    std::string Summary() const;
    bool AnythingWentOut() const;
    // The figures Summary tells, for a caller that words them itself.
    struct Tally {
        int Total = 0;
        std::int64_t Sent = 0;
        std::int64_t Failed = 0;
    };
    Tally Counts() const;
    // Every one of the run's messages was sent.
    bool EverythingSent() const;

private:
    mutable std::mutex mutex_;
    int total_ = 0;                              // guarded by mutex_
    // Whether message n was sent, at n; a flag per message keeps a RETR's mark short and free of
    // allocation, as every connection marks here. Guarded by mutex_.
    std::vector<bool> sent_;
    std::int64_t sentCount_ = 0;                 // guarded by mutex_
    std::map<std::int32_t, Failure> failed_;     // guarded by mutex_
};

// 1204 as "1,204".
std::string GroupedNumber(std::int64_t value);

}  // namespace delivery
