/*
 * Turns four figures into a row of coloured numbers, with a divider before the energy, and one
 * spoken sentence carrying the same values. The tight form changes only the font and the measures,
 * not the order or the colours.
 */
#include "ui/MacroPills.h"

#include "ui/PulseFont.h"

#include <QCoreApplication>

MacroPills::Display MacroPills::derive(const Fields& fields) {
    struct Metrics {
        qreal spacing, protein, fat, carb, energy, dividerSpace;
    };
    // Filled by position, so the values must follow the order of the members: tight gives spacing
    // 4 and energy 28, against 8 and 32.
    const Metrics m = fields.tight ? Metrics{4, 14, 12, 14, 28, 1} : Metrics{8, 16, 14, 16, 32, 2};
    const QFont& font = fields.tight ? PulseFont::monoRegular12() : PulseFont::monoBold12();

    Display display;
    display.row.spacing = m.spacing;
    display.row.runs = {
        InlineRun::makeText(QString::number(fields.p), font, PulseColor::PulseProtein, m.protein),
        InlineRun::makeText(QString::number(fields.f), font, PulseColor::PulseFat, m.fat),
        InlineRun::makeText(QString::number(fields.c), font, PulseColor::PulseCarb, m.carb),
        InlineRun::makeDivider(QSizeF(1, 12), m.dividerSpace, PulseColor::PulseLine),
        InlineRun::makeText(QString::number(fields.kcal), font, PulseColor::PulseInk, m.energy),
    };
    // Each arg() fills the lowest-numbered marker left, so the calls must keep this order, while a
    // translation may place the markers freely.
    display.accessibleLabel =
        QCoreApplication::translate("MacroPills", "Protein %1 g, fat %2 g, carbs %3 g, %4 kcal")
            .arg(fields.p)
            .arg(fields.f)
            .arg(fields.c)
            .arg(fields.kcal);
    return display;
}

MacroPills::MacroPills(Fields fields, QWidget* parent)
    : FieldsWidget(std::move(fields), QSizePolicy::Fixed, RowWidth::natural, 0, parent) {
    refresh();
}
