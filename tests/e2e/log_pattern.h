#pragma once
// Matching a whole process log against an expected text whose clock readings and unique-ids vary:
// in the pattern, "<time>" stands for a time "hh:mm:ss" and "<uid>" for a unique-id (32 lower-case
// hex digits); everything else is taken literally, CR LF included.

#include <QString>

namespace e2e {

bool MatchesLog(const QString& log, const QString& pattern);

// The text with its CR and LF shown, for failure messages.
QString Visible(const QString& text);

}  // namespace e2e
