/*
 * Makes one line for each value that is present, then builds the spoken label from those finished
 * lines. The figures come from MealMacroTotals::derive(), so a change to that row changes these
 * lines too.
 */
#include "ui/MealTotalsSplit.h"

#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"

#include <QCoreApplication>

MealTotalsSplit::Display MealTotalsSplit::derive(const Fields& fields) {
    Display display;
    // Appends to display.lines, so the order of the calls below is the order on screen: eaten
    // above planned.
    auto line = [&display](const char* key, PulseColor color, const Macros& values) {
        Line line;
        line.label = QCoreApplication::translate("MealTotalsSplit", key);
        line.labelColor = color;
        line.values = values;
        line.row.spacing = 8;
        line.row.runs = {
            InlineRun::makeText(line.label, PulseFont::monoBold12(), color),
            InlineRun::makeSpacer(8),
            InlineRun::makeGroup(
                MealMacroTotals::derive({values.p, values.f, values.c, values.kcal}).row),
        };
        display.lines.append(line);
    };
    // Each optional is read only after its own check. With both missing, there are no lines and
    // the label is empty.
    if (fields.eaten)
        line(QT_TRANSLATE_NOOP("MealTotalsSplit", "Eaten"), PulseColor::PulseBlue, *fields.eaten);
    if (fields.planned)
        line(QT_TRANSLATE_NOOP("MealTotalsSplit", "Planned"), PulseColor::PulseInkMute,
             *fields.planned);

    // Going through the lines, not the fields, keeps a value without a line out of the label as
    // well; two lines are joined by ". ".
    QStringList spoken;
    for (const Line& l : display.lines)
        spoken.append(QCoreApplication::translate("MealTotalsSplit",
                                                  "%1: protein %2 g, fat %3 g, carbs %4 g, %5 kcal")
                          .arg(l.label)
                          .arg(l.values.p)
                          .arg(l.values.f)
                          .arg(l.values.c)
                          .arg(l.values.kcal));
    display.accessibleLabel = spoken.join(QStringLiteral(". "));
    return display;
}

MealTotalsSplit::MealTotalsSplit(Fields fields, QWidget* parent)
    : FieldsWidget(std::move(fields), QSizePolicy::Expanding, RowWidth::fill, lineSpacing, parent) {
    refresh();
}
