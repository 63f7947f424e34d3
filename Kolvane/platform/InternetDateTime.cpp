/*
 * Checks the text's shape by pattern, then leaves the values to Qt: month 13 passes the first and
 * fails the second.
 */
#include "platform/InternetDateTime.h"

#include <QRegularExpression>

std::optional<QDateTime> parseInternetDateTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString normalised = text;
    // The date takes indexes 0 to 9, so the separator is at 10.
    normalised[10] = u'T';
    if (normalised.endsWith(u'z'))
        normalised[normalised.size() - 1] = u'Z';
    const QDateTime instant = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!instant.isValid())
        return std::nullopt;
    // For example, 10:00:00+02:00 becomes 08:00:00Z.
    return instant.toUTC();
}
