/*
 * Shows one logged entry as a button: derive() turns the entry into display values without
 * touching a widget, and apply() pushes those values into the three child widgets. The constructor
 * and setFields() both store m_fields first and then call apply(), so the row is drawn from the
 * fields last given. A click goes the other way, through context(), which packs the current entry
 * for the tapped signal.
 */
#include "chat/tools/views/LogResultEntryRow.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"

#include <QHBoxLayout>

AmountEditContext LogResultEntryRow::context(const AddMealEntriesOutput::Entry& entry) {
    return {entry.id, entry.foodName,
            entry.amountG ? ToolJson::clampedWholeNumber(*entry.amountG) : 0, entry.mealType,
            entry.verified};
}

LogResultEntryRow::Display LogResultEntryRow::derive(const Fields& fields) {
    using ToolCardFigures::clampedInt;
    using ToolJson::clampedWholeNumber;
    const AddMealEntriesOutput::Entry& entry = fields.entry;
    Display d;
    d.quantity = {entry.amountG, std::nullopt, entry.verified, PulseFont::monoBold12(), 38};
    d.name = entry.foodName;
    // Without an amount d.pills stays empty and apply() hides the pills; the quantity cell still
    // gets the missing amount as it is.
    if (entry.amountG) {
        const auto& m = entry.macros;
        d.pills = MacroPillsFields{
            clampedInt(clampedWholeNumber(m.proteinG)), clampedInt(clampedWholeNumber(m.fatG)),
            clampedInt(clampedWholeNumber(m.carbsG)), clampedInt(clampedWholeNumber(m.kcal)), true};
    }
    d.accessibleLabel = QStringLiteral("Edit ") + entry.foodName + QStringLiteral(", ") +
                        (entry.amountG ? QString::number(clampedWholeNumber(*entry.amountG)) +
                                             QStringLiteral(" grams")
                                       : tr("amount set by AI when we plan"));
    d.accessibleHint = tr("Opens the amount editor");
    return d;
}

LogResultEntryRow::LogResultEntryRow(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // display() can be called here because m_fields is set in the initializer list; the pills
    // start empty and are filled by apply() at the end.
    m_quantity = new EntryQuantityCell(display().quantity, this);
    row->addWidget(m_quantity, 0, Qt::AlignVCenter);
    m_name =
        new ToolCardText(PulseFont::makeSystem(13, QFont::Normal), PulseColor::PulseInk, 1, this);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    m_pills = new MacroPills({}, this);
    row->addWidget(m_pills, 0, Qt::AlignVCenter);
    // The children are drawn only; the row is the one element read and tapped.
    for (QWidget* child : {static_cast<QWidget*>(m_quantity), static_cast<QWidget*>(m_name),
                           static_cast<QWidget*>(m_pills)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The flag and the entry are read at the click, so a later setFields() takes effect without a
    // new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.tappable)
            emit tapped(context(m_fields.entry));
    });
    apply();
}

void LogResultEntryRow::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

QSize LogResultEntryRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize LogResultEntryRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

void LogResultEntryRow::apply() {
    const Display d = display();
    m_quantity->setFields(d.quantity);
    m_name->setText(d.name);
    m_pills->setVisible(d.pills.has_value());
    // With no pills the widget keeps its old figures, which stay hidden until an entry with an
    // amount comes.
    if (d.pills)
        m_pills->setFields(*d.pills);
    setAccessibleName(d.accessibleLabel);
    setAccessibleDescription(d.accessibleHint);
}
