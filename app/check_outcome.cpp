/*
 * Turns the counts of a finished check into sentences for people. Problems arrive in two parts,
 * the listed entries and, for a problem with too many of them, a total; CheckOutcomeText adds the
 * two up without counting the listed ones twice, and UnlistedProblemsText words the line for one
 * such total.
 */
#include "app/check_outcome.h"

#include <algorithm>

#include "app/run_report.h"

namespace app {

namespace {

QString Grouped(std::int64_t value) { return QString::fromStdString(GroupedNumber(value)); }

// 2.3 GB, 512 KB: decimal units, as file managers show sizes.
QString ShortSize(std::int64_t octets)
{
    static const char* const kUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(octets);
    int unit = 0;
    // 2,345,678,901 octets are divided three times to 2.35 and shown as "2.3 GB"; 512,000 are
    // divided once and shown as "512 KB". One decimal is kept below 10. The limit of 4 stops at
    // TB, the last unit in the table.
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    if (unit == 0) return QStringLiteral("%1 bytes").arg(octets);
    return QStringLiteral("%1 %2").arg(value, 0, 'f', value < 10 ? 1 : 0).arg(QLatin1String(kUnits[unit]));
}

}  // namespace

QString CheckOutcomeText(int ready, std::int64_t octets, const std::vector<EntryProblem>& problems,
                         const std::vector<UnlistedProblems>& unlisted)
{
    QString text = QStringLiteral("%1 %2 ready (%3).")
                       .arg(Grouped(ready), ready == 1 ? QStringLiteral("message") : QStringLiteral("messages"),
                            ShortSize(octets));
    std::int64_t leftOut =
        std::count_if(problems.begin(), problems.end(),
                      [](const EntryProblem& problem) { return problem.LeftOut; });
    std::int64_t warned = static_cast<std::int64_t>(problems.size()) - leftOut;
    for (const UnlistedProblems& counted : unlisted) {
        // Total includes the entries already in problems. With a Total of 25 and a listing limit
        // of 10, 15 are added here to the 10 counted above.
        const std::int64_t more = counted.Total - SearchOutcome::kListedPerProblem;
        (counted.LeftOut ? leftOut : warned) += more;
    }
    if (leftOut > 0)
        text += QStringLiteral(" %1 %2 cannot be read and %3 left out.")
                    .arg(Grouped(leftOut), leftOut == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                         leftOut == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (warned > 0)
        text += QStringLiteral(" %1 %2 a problem.")
                    .arg(Grouped(warned), warned == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    return text;
}

QString UnlistedProblemsText(const UnlistedProblems& unlisted)
{
    const QString entries =
        unlisted.LeftOut ? QStringLiteral("files left out") : QStringLiteral("messages");
    return QStringLiteral("%1 %2 in all: %3 (the first %4 are listed)")
        .arg(Grouped(unlisted.Total), entries, QString::fromStdString(unlisted.Reason),
             QString::number(SearchOutcome::kListedPerProblem));
}

}  // namespace app
