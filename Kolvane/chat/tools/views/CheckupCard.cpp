/*
 * Turns a checkup payload into label and value lines, and collapses to nothing when there are
 * none. The static makeRows and formatValue do the text work without needing a widget; apply then
 * rebuilds the line widgets from their result and sets the row count. Painting, height and child
 * visibility all follow that count through drawsNothing, so it has to be set before any of them is
 * decided. The constructor and setFields both end in apply.
 */
#include "chat/tools/views/CheckupCard.h"

#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Looked up with trimmed, lower case input, so an entry added here must be lower case to match.
const QSet<QString>& affirmativeValues() {
    static const QSet<QString> values{QStringLiteral("yes"), QStringLiteral("true"),
                                      QStringLiteral("1"), QStringLiteral("on"),
                                      QStringLiteral("checked")};
    return values;
}

QFont italic13() {
    QFont font = PulseFont::makeSystem(13, QFont::Normal);
    font.setItalic(true);
    return font;
}

} // namespace

QList<CheckupCard::Row> CheckupCard::makeRows(const CheckupCardData& payload) {
    QList<Row> rows;
    for (const CheckupCheckin& checkin : payload.checkins) {
        // Without a definition there is neither a label to show nor a type to format by.
        if (!checkin.def)
            continue;
        rows.append({checkin.fieldKey, checkin.def->label, formatValue(checkin.value, *checkin.def),
                     checkin.def->type});
    }
    return rows;
}

// No result means the input was blank, which apply shows as "not logged". A number is not parsed,
// only trimmed and joined to its unit: " 72 " with "kg" gives "72 kg", and plain "72" when the
// unit is missing or empty.
std::optional<QString> CheckupCard::formatValue(const QString& value, const CheckupFieldDef& def) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    switch (def.type) {
    case CheckupFieldType::number: {
        const QString unit = def.unit.value_or(QString());
        return unit.isEmpty() ? trimmed : trimmed + u' ' + unit;
    }
    case CheckupFieldType::text:
        // Returns the value as given, not the trimmed copy, so spaces and line breaks around the
        // text are kept.
        return value;
    case CheckupFieldType::yesNo:
        // Whatever is not in the set reads as "No": " TRUE " gives "Yes", "maybe" gives "No".
        return affirmativeValues().contains(trimmed.toLower()) ? QStringLiteral("Yes")
                                                               : QStringLiteral("No");
    }
    return value;
}

CheckupCard::CheckupCard(Fields fields, QWidget* parent)
    : ToolCardFrame(14, PulseColor::PulseSurface, parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CheckupCard"));
    setAccessibleName(tr("Checkup"));
    content()->setSpacing(4);
    content()->addWidget(ToolCardPieces::eyebrow(tr("Checkup"), PulseColor::PulseInkMute, this));
    content()->addSpacing(2);
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    content()->addWidget(m_rowsHost);
    apply();
}

void CheckupCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void CheckupCard::paintEvent(QPaintEvent* event) {
    if (!drawsNothing())
        ToolCardFrame::paintEvent(event);
}

void CheckupCard::apply() {
    // takeAt hands the item to the caller and leaves its widget alive, so both are deleted here;
    // the labels go with their line.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Row> rows = makeRows(m_fields.payload);
    m_rowsShown = int(rows.size());
    for (const Row& row : rows) {
        auto* line = new QWidget(m_rowsHost);
        line->setObjectName(QStringLiteral("CheckupCardRow_") + row.fieldKey);
        const ThemedColor valueColor =
            row.formatted ? ThemedColor(PulseColor::PulseInk) : PulseColor::PulseInkMute;
        const QString valueText = row.formatted.value_or(tr("not logged"));
        // Free text gets its value on the full width below the label; the other types share one
        // line with theirs.
        if (row.type == CheckupFieldType::text) {
            auto* stack = new QVBoxLayout(line);
            stack->setContentsMargins(0, 2, 0, 0);
            stack->setSpacing(2);
            auto* label = new ToolCardText(PulseFont::makeSystem(12, QFont::Normal),
                                           PulseColor::PulseInkMute, 0, line);
            label->setText(row.label);
            auto* value = new ToolCardText(row.formatted ? PulseFont::makeSystem(13, QFont::Medium)
                                                         : italic13(),
                                           valueColor, 0, line);
            value->setText(valueText);
            value->setObjectName(QStringLiteral("value"));
            stack->addWidget(label);
            stack->addWidget(value);
        } else {
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(12);
            auto* label = new ToolCardText(PulseFont::makeSystem(12, QFont::Normal),
                                           PulseColor::PulseInkMute, 1, line);
            label->setText(row.label);
            auto* value = new PulseLabel(valueText, line);
            value->setObjectName(QStringLiteral("value"));
            value->setFont(row.formatted
                               ? PulseFont::makeSystemVariant(13, QFont::Medium,
                                                              PulseFont::Variant::monospacedDigits)
                               : italic13());
            value->setColor(valueColor);
            // The value keeps the width of its hint, so in a narrow card the stretched label gives
            // way first.
            value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            layout->addWidget(label, 1);
            layout->addSpacing(8);
            layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignBaseline);
        }
        m_rows->addWidget(line);
    }
    // Nothing to list: no header, no frame, no room taken.
    if (drawsNothing()) {
        setFixedHeight(0);
    } else {
        // setFixedHeight(0) pins both the minimum and the maximum, so a card that gets rows again
        // must release both.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // Direct children are enough: the lines sit inside the rows host and disappear with it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setVisible(!drawsNothing());
    update();
}
