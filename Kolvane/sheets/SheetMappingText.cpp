/*
 * Turns an analysed layout into display text and converts between column letters, numbers and
 * ranges. columnLettersInRange cuts a range at the colon, turns both ends into numbers through
 * leadingColumnLetters and columnNumber, counts from one to the other and writes the numbers back
 * with columnLetters; columnChoices builds on that. Input that doesn't parse gives an empty
 * optional, and nothing is kept between calls.
 */
#include "sheets/SheetMappingText.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <limits>

namespace SheetMappingText {

namespace {

// The context is the namespace's name, as lupdate files these texts.
QString tr(const char* text) {
    return QCoreApplication::translate("SheetMappingText", text);
}

} // namespace

QString targetLocationSummary(const SheetMapping& mapping) {
    const auto& location = mapping.targetLocation.value;
    if (const auto* row = std::get_if<TargetLocation::PerDayRow>(&location)) {
        QStringList letters;
        // This list fixes the order of the letters in the text; keys the row lacks are skipped.
        for (const char* key : {"kcal", "proteinG", "carbsG", "fatG"}) {
            const auto found = row->columns.constFind(QLatin1String(key));
            if (found != row->columns.constEnd())
                letters << *found;
        }
        if (letters.isEmpty())
            return tr("On each day's row.");
        return tr("On each day's row (columns %1).").arg(letters.join(QStringLiteral(", ")));
    }
    if (const auto* cells = std::get_if<TargetLocation::FixedCells>(&location)) {
        QStringList entries;
        // QMap iterates in ascending key order.
        for (auto it = cells->cells.constBegin(); it != cells->cells.constEnd(); ++it)
            entries << it.key() + QStringLiteral(" \u2192 ") + it.value();
        return tr("In fixed cells (%1).").arg(entries.join(QStringLiteral(", ")));
    }
    // std::get throws std::bad_variant_access for another alternative, so a new kind of location
    // needs its own branch above.
    const auto& table = std::get<TargetLocation::FixedTable>(location);
    return tr("In a small table at %1.").arg(table.tableRange);
}

QString displayName(SheetMapping::CheckupField::FieldType type) {
    using T = SheetMapping::CheckupField::FieldType;
    switch (type) {
    case T::number:
        return tr("Number");
    case T::text:
        return tr("Text");
    case T::yesNo:
        return tr("Yes / No");
    }
    return {};
}

std::optional<QString> leadingColumnLetters(const QString& reference) {
    // isLetter accepts letters of any script; the limit to A to Z comes later, in columnNumber.
    qsizetype end = 0;
    while (end < reference.size() && reference.at(end).isLetter())
        ++end;
    if (end == 0)
        return std::nullopt;
    return reference.left(end).toUpper();
}

std::optional<qint64> columnNumber(const QString& letters) {
    const QString upper = letters.toUpper();
    qint64 value = 0;
    for (const QChar c : upper) {
        if (c < u'A' || c > u'Z')
            return std::nullopt;
        const qint64 digit = c.unicode() - u'A' + 1;
        // Checked before multiplying, because signed overflow is undefined: value * 26 + digit
        // fits exactly when value is at most this quotient.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    // Empty text skips the loop and leaves 0, which is no column.
    if (value < 1)
        return std::nullopt;
    return value;
}

QString columnLetters(qint64 number) {
    QString letters;
    while (number >= 1) {
        // The letters have no zero digit, so 1 comes off before each division. For 28, m is 27: 27
        // % 26 = 1 gives B, and 27 / 26 = 1 goes round again and gives A, hence "AB". For 26, m is
        // 25, which gives Z and ends the loop.
        const qint64 m = number - 1;
        letters.prepend(QChar(u'A' + static_cast<char16_t>(m % 26)));
        number = m / 26;
    }
    return letters;
}

std::optional<QStringList> columnLettersInRange(const QString& range) {
    const QStringList pieces = range.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto startLetters = leadingColumnLetters(pieces.at(0));
    const auto endLetters = leadingColumnLetters(pieces.at(1));
    if (!startLetters || !endLetters)
        return std::nullopt;
    const auto start = columnNumber(*startLetters);
    const auto end = columnNumber(*endLetters);
    if (!start || !end || *end < *start)
        return std::nullopt;
    QStringList letters;
    const qint64 last = std::min(*end, *start + maxListedColumns - 1);
    for (qint64 n = *start; n <= last; ++n)
        letters << columnLetters(n);
    return letters;
}

QStringList columnChoices(const SheetMapping& mapping) {
    if (auto columns = columnLettersInRange(mapping.regionRange))
        return *columns;
    return columnLettersInRange(QStringLiteral("A1:Z1")).value_or(QStringList{});
}

QString checkupFieldKeyFromLabel(const QString& label) {
    const QString lower = label.toLower();
    QString key;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (start < lower.size()) {
        // The finder returns -1 when no boundary is left; the rest is then taken as one piece, so
        // that the loop still moves forward.
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = lower.size();
        const QString grapheme = lower.mid(start, end - start);
        const auto codePoints = grapheme.toUcs4();
        // The first code point decides for the whole grapheme, so a letter with a combining accent
        // stays whole and an emoji of several code points becomes a single "_".
        const bool keep = !codePoints.isEmpty() && QChar::isLetterOrNumber(codePoints.first());
        key += keep ? grapheme : QStringLiteral("_");
        start = end;
    }
    // One replace doesn't look again at what it wrote: "___" becomes "__" in the first pass and
    // "_" in the second.
    while (key.contains(QStringLiteral("__")))
        key.replace(QStringLiteral("__"), QStringLiteral("_"));
    while (key.startsWith(u'_'))
        key.remove(0, 1);
    while (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

QString cleanColumnText(const QString& typed) {
    QString letters;
    for (const QChar c : typed.toUpper()) {
        if (c.isLetter())
            letters += c;
        if (letters.size() == 3)
            break;
    }
    return letters;
}

} // namespace SheetMappingText
