#pragma once
// What the check before serving found, in one sentence: "1,204 messages ready (2.3 GB). 3 files
// cannot be read and were left out. 1 is empty and was left out. 2 files were not mail and are
// served as attachments. 1 has a problem." The window shows it beneath the list, the
// headless mode on standard error.

#include <QString>

#include <cstdint>
#include <vector>

#include "bridge/search_job.h"

namespace app {

// How many checked entries each part of that sentence tells of, the unlisted ones included.
struct ProblemCounts {
    std::int64_t LeftOut = 0;  // unreadable
    std::int64_t Empty = 0;
    std::int64_t NotMail = 0;
    std::int64_t Warned = 0;  // served with a problem
};

// Any thread.
ProblemCounts CountProblems(const std::vector<EntryProblem>& problems,
                            const std::vector<UnlistedProblems>& unlisted);

// Any thread.
QString CheckOutcomeText(int ready, std::int64_t octets, const std::vector<EntryProblem>& problems,
                         const std::vector<UnlistedProblems>& unlisted);

// The line that stands for the entries of one problem not listed: "10,000,000 messages in all:
// empty (the first 10 are listed)". Any thread.
QString UnlistedProblemsText(const UnlistedProblems& unlisted);

}  // namespace app
