#include "ui/MealMacroTotals.h"

#include "ui/PulseFont.h"

#include <QCoreApplication>

// Builds a row of three letter-and-figure cells, a divider and the energy figure, together with a
// spoken sentence from the same four numbers. Other widgets call it directly to embed the row
// without creating a MealMacroTotals widget.
MealMacroTotals::Display MealMacroTotals::derive(const Fields& fields) {
    // Letter and figure are bound into one group, so the pair keeps its spacing of 2 while the row
    // puts 8 between its items.
    auto cell = [](const QString& letter, PulseColor color, int value) {
        InlineRow row;
        row.spacing = 2;
        row.runs = {
            InlineRun::makeText(letter, PulseFont::monoBold12(), color),
            InlineRun::makeText(QString::number(value), PulseFont::monoBold12(),
                                PulseColor::PulseInk),
        };
        return InlineRun::makeGroup(row);
    };
    // Made on the first call and never deleted, so later calls share it and no destructor runs for
    // it at exit.
    static const QFont* energyFont = new QFont(
        PulseFont::makeSystemVariant(14, PulseFont::heavy, PulseFont::Variant::monospaced));

    Display display;
    display.row.spacing = 8;
    display.row.runs = {
        cell(QStringLiteral("P"), PulseColor::PulseProtein, fields.p),
        cell(QStringLiteral("F"), PulseColor::PulseFat, fields.f),
        cell(QStringLiteral("C"), PulseColor::PulseCarb, fields.c),
        InlineRun::makeDivider(QSizeF(1, 12), 2, PulseColor::PulseLine),
        InlineRun::makeText(QString::number(fields.kcal), *energyFont, PulseColor::PulseInk),
    };
    // Each arg() fills the lowest marker left, so the calls must follow the order %1 to %4.
    display.accessibleLabel = QCoreApplication::translate(
                                  "MealMacroTotals", "Protein %1 g, fat %2 g, carbs %3 g, %4 kcal")
                                  .arg(fields.p)
                                  .arg(fields.f)
                                  .arg(fields.c)
                                  .arg(fields.kcal);
    return display;
}

MealMacroTotals::MealMacroTotals(Fields fields, QWidget* parent)
    : FieldsWidget(std::move(fields), QSizePolicy::Fixed, RowWidth::natural, 0, parent) {
    refresh();
}
