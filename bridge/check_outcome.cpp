/*
 * Turns the tallies of a finished check into the text shown to the user. CheckOutcomeText first
 * has CountProblems merge the listed problems and the totals of the unlisted ones into four
 * counts, then adds a sentence for each count above zero, choosing singular or plural by the
 * number. UnlistedProblemsText words one unlisted group by itself. Nothing is kept between calls,
 * so the functions depend only on their arguments.
 */
#include "bridge/check_outcome.h"

#include <algorithm>

#include "delivery/run_report.h"

namespace app {

namespace {

QString Grouped(std::int64_t value) { return QString::fromStdString(delivery::GroupedNumber(value)); }

// 2.3 GB, 512 KB: decimal units, as file managers show sizes.
QString ShortSize(std::int64_t octets)
{
    static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(octets);
    int unit = 0;
    // The bound of 4 keeps unit inside kUnits: 5,000,000,000,000,000 octets stop at TB and read
    // "5000 TB".
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    if (unit == 0) return QStringLiteral("%1 bytes").arg(octets);
    // One decimal below ten, none from there on: 2,345,678,901 becomes 2.3 GB and 512,000 becomes
    // 512 KB.
    return QStringLiteral("%1 %2").arg(value, 0, 'f', value < 10 ? 1 : 0).arg(QLatin1String(kUnits[unit]));
}

}  // namespace

ProblemCounts CountProblems(const std::vector<EntryProblem>& problems,
                            const std::vector<UnlistedProblems>& unlisted)
{
    ProblemCounts counts;
    // What was found outranks leftOut: an empty entry counts as Empty whether or not it was left
    // out, and the flag only divides the remaining findings.
    const auto tally = [&counts](bool leftOut, delivery::Finding found, std::int64_t entries) {
        if (found == delivery::Finding::Empty)
            counts.Empty += entries;
        else if (found == delivery::Finding::NotMail)
            counts.NotMail += entries;
        else
            (leftOut ? counts.LeftOut : counts.Warned) += entries;
    };
    for (const EntryProblem& problem : problems) tally(problem.LeftOut, problem.Found, 1);
    // Total includes the entries already listed in problems, which the loop above counted one by
    // one. With 10 listed of 10,000,000, this adds the other 9,999,990.
    for (const UnlistedProblems& counted : unlisted)
        tally(counted.LeftOut, counted.Found, counted.Total - SearchOutcome::kListedPerProblem);
    return counts;
}

QString CheckOutcomeText(int ready, std::int64_t octets, const std::vector<EntryProblem>& problems,
                         const std::vector<UnlistedProblems>& unlisted)
{
    QString text = QStringLiteral("%1 %2 ready (%3).")
                       .arg(Grouped(ready), ready == 1 ? QStringLiteral("message") : QStringLiteral("messages"),
                            ShortSize(octets));
    const ProblemCounts counts = CountProblems(problems, unlisted);
    const std::int64_t leftOut = counts.LeftOut, empty = counts.Empty, notMail = counts.NotMail,
                       warned = counts.Warned;
    // A count of zero adds no sentence, so a check without problems yields the ready sentence
    // alone.
    if (leftOut > 0)
        text += QStringLiteral(" %1 %2 cannot be read and %3 left out.")
                    .arg(Grouped(leftOut), leftOut == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                         leftOut == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (empty > 0)
        text += QStringLiteral(" %1 %2 empty and %3 left out.")
                    .arg(Grouped(empty), empty == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                         empty == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (notMail > 0)
        text += QStringLiteral(" %1 %2 not mail and %3 served as %4.")
                    .arg(Grouped(notMail),
                         notMail == 1 ? QStringLiteral("file was") : QStringLiteral("files were"),
                         notMail == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                         notMail == 1 ? QStringLiteral("an attachment")
                                      : QStringLiteral("attachments"));
    if (warned > 0)
        text += QStringLiteral(" %1 %2 a problem.")
                    .arg(Grouped(warned), warned == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    return text;
}

QString UnlistedProblemsText(const UnlistedProblems& unlisted)
{
    // Empty entries may be mbox messages as well as files.
    const QString entries = unlisted.Found == delivery::Finding::Empty ? QStringLiteral("messages left out")
                            : unlisted.LeftOut               ? QStringLiteral("files left out")
                                                             : QStringLiteral("messages");
    // One arg call with all the strings fills the places in a single pass, so a "%1" inside Reason
    // stays as it is instead of being replaced.
    return QStringLiteral("%1 %2 in all: %3 (the first %4 are listed)")
        .arg(Grouped(unlisted.Total), entries, QString::fromStdString(unlisted.Reason),
             QString::number(SearchOutcome::kListedPerProblem));
}

}  // namespace app
