/*
 * Converts between QTime and the stored hour:minute text, and picks the start time for two pickers
 * that differ in what they use when no time is stored.
 */
#include "day/SlotTimeText.h"

#include <QList>
#include <QRegularExpression>

QString SlotTimeText::hourMinuteString(const QTime& time) {
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

std::optional<QTime> SlotTimeText::read(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    QList<qint64> numbers;
    for (const QString& piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!whole.match(piece).hasMatch())
            continue;
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        // Digits too long for a qint64 clear ok and are dropped like any other unusable piece.
        if (ok)
            numbers.append(value);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    // Checked before the narrowing to int, so an oversized number cannot wrap into a valid hour.
    if (numbers[0] < 0 || numbers[0] > 23 || numbers[1] < 0 || numbers[1] > 59)
        return std::nullopt;
    return QTime(int(numbers[0]), int(numbers[1]));
}

QTime SlotTimeText::draftPickerStart(const std::optional<QString>& usualTime, const QTime& now) {
    if (!usualTime)
        return now;
    return read(*usualTime).value_or(now);
}

QTime SlotTimeText::slotPickerStart(const std::optional<QString>& effectiveTime, const QTime& now) {
    if (!effectiveTime)
        return QTime(8, 0);
    return read(*effectiveTime).value_or(now);
}
