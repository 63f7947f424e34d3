/*
 * Turns three signed gram counts into one drawn row and one spoken label. derive() builds the
 * groups first and then makes both the row and the label from them, so what is shown and what is
 * announced agree. It depends on nothing but the fields passed in.
 */
#include "ui/MacroRemainingLine.h"

#include "ui/PulseFont.h"

#include <cmath>

namespace {

// The sign picks the word and the size picks the colours: -5 gives "5g" "over" in the quiet inks,
// -6 gives "6g" "over" in PulseBad, and 0 counts as "left".
MacroRemainingLine::Group group(const QString& letter, PulseColor color, int remaining) {
    // A miss either way counts: 6 g or more short of the target reads as
    // loudly as 6 g or more over it.
    // In 64 bits: the magnitude of the lowest int does not fit an int.
    const qint64 shown = std::abs(qint64(remaining));
    const bool miss = shown >= 6;
    return MacroRemainingLine::Group{
        letter,
        color,
        QString::number(shown) + QLatin1Char('g'),
        miss ? ThemedColor(PulseColor::PulseBad) : ThemedColor(PulseColor::PulseInkSoft),
        remaining >= 0 ? QStringLiteral("left") : QStringLiteral("over"),
        miss ? ThemedColor(PulseColor::PulseBad) : ThemedColor(PulseColor::PulseInkMute),
    };
}

} // namespace

MacroRemainingLine::Display MacroRemainingLine::derive(const Fields& fields) {
    Display display;
    display.groups = {
        group(QStringLiteral("P"), PulseColor::PulseProtein, fields.remainingP),
        group(QStringLiteral("F"), PulseColor::PulseFat, fields.remainingF),
        group(QStringLiteral("C"), PulseColor::PulseCarb, fields.remainingC),
    };

    display.row.spacing = 0;
    // The leading spacer takes up the free width, which puts the groups at the trailing edge.
    display.row.runs.append(InlineRun::makeSpacer(0));
    QStringList spoken;
    for (qsizetype i = 0; i < display.groups.size(); ++i) {
        const Group& g = display.groups.at(i);
        // The dot brings its own blanks, which is why the row's spacing is 0. It goes between
        // groups only, so three groups get two dots.
        if (i > 0)
            display.row.runs.append(InlineRun::makeText(
                QStringLiteral(" \u00b7 "), PulseFont::monoRegular12(), PulseColor::PulseInkMute));
        InlineRow cell;
        cell.spacing = 2;
        cell.runs = {
            InlineRun::makeText(g.letter, PulseFont::monoBold12(), g.letterColor),
            InlineRun::makeText(g.amountText, PulseFont::monoRegular12(), g.amountColor),
            InlineRun::makeText(g.wordText, PulseFont::monoRegular12(), g.wordColor),
        };
        display.row.runs.append(InlineRun::makeGroup(cell));
        spoken.append(QStringLiteral("%1 %2 %3").arg(g.letter, g.amountText, g.wordText));
    }
    display.accessibleLabel = spoken.join(QStringLiteral(" \u00b7 "));
    return display;
}

MacroRemainingLine::MacroRemainingLine(Fields fields, QWidget* parent)
    : FieldsWidget(std::move(fields), QSizePolicy::Preferred, RowWidth::fill, 0, parent) {
    refresh();
}
