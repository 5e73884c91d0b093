#pragma once
// What the check before serving found, in one sentence: "1,204 messages ready (2.3 GB). 3 files
// cannot be read and were left out. 1 is empty and was left out. 2 files were not mail and are
// served as attachments. 1 has a problem." The window shows it beneath the list, the
// headless mode on standard error.

#include <QString>

#include <cstdint>
#include <vector>

#include "app/search_job.h"

namespace app {

// Any thread.
QString CheckOutcomeText(int ready, std::int64_t octets, const std::vector<EntryProblem>& problems,
                         const std::vector<UnlistedProblems>& unlisted);

// The line that stands for the entries of one problem not listed: "10,000,000 messages in all:
// empty (the first 10 are listed)". Any thread.
QString UnlistedProblemsText(const UnlistedProblems& unlisted);

}  // namespace app
