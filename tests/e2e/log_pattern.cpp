/*
 * Compares a whole log with a pattern whose placeholders stand for changing parts, and makes line
 * ends visible for failure messages.
 */
#include "tests/e2e/log_pattern.h"

#include <QRegularExpression>

namespace e2e {

bool MatchesLog(const QString& log, const QString& pattern)
{
    // Escaped first, so dots and brackets in the pattern mean themselves; the placeholders are
    // then searched for in their escaped form.
    QString expression = QRegularExpression::escape(pattern);
    expression.replace(QRegularExpression::escape(QStringLiteral("<time>")),
                       QStringLiteral(R"(\d\d:\d\d:\d\d)"));
    expression.replace(QRegularExpression::escape(QStringLiteral("<uid>")),
                       QStringLiteral("[0-9a-f]{32}"));
    expression.replace(QRegularExpression::escape(QStringLiteral("<address>")),
                       QStringLiteral(R"((\d+\.\d+\.\d+\.\d+|\[[0-9a-f:]+\]):\d+)"));
    // Anchored at both ends: an extra line in the log is a mismatch.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(log).hasMatch();
}

QString Visible(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    shown.replace(QStringLiteral("\n"), QStringLiteral("\\n\n"));
    return shown;
}

}  // namespace e2e
