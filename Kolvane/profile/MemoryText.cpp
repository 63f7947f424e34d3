/*
 * Turns a memory's raw kind and timestamp into display text and joins them with its value into one
 * line for assistive technology, leaving out a date that cannot be read.
 */
#include "profile/MemoryText.h"

#include "platform/DateText.h"
#include "platform/InternetDateTime.h"

#include <QCoreApplication>
#include <QStringList>

namespace MemoryText {

QString kindLabel(const QString& kind) {
    if (kind == QStringLiteral("interpretation"))
        return QCoreApplication::translate("MemoriesModel", "Interpretation");
    if (kind == QStringLiteral("fact"))
        return QCoreApplication::translate("MemoriesModel", "Fact");
    // Lowercasing first removes capitals inside words, so "dietary PREFERENCE" becomes "Dietary
    // Preference". An underscore does not start a new word: "food_habit" becomes "Food_habit".
    QString label = kind.toLower();
    bool wordStart = true;
    for (QChar& c : label) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return label;
}

std::optional<QString> dateText(const std::optional<QString>& lastConfirmedAt) {
    if (!lastConfirmedAt || lastConfirmedAt->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> instant = parseInternetDateTime(*lastConfirmedAt);
    if (!instant)
        return std::nullopt;
    // The day is taken after the change to local time, as an instant late in the UTC evening falls
    // on the next day further east.
    return DateText::format(instant->toLocalTime().date(), DateText::Style::medium);
}

QString accessibleText(const Memory& memory) {
    QStringList parts{memory.value, kindLabel(memory.kind)};
    if (const auto date = dateText(memory.lastConfirmedAt))
        parts.append(*date);
    return parts.join(QStringLiteral(", "));
}

} // namespace MemoryText
