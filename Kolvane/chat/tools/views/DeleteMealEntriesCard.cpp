/*
 * Lists removed meal entries as struck-through rows, or shows a hint when there are none to list.
 * derive() yields either the hint or the rows, not both, and apply() branches on that. The heading
 * stays for the card's life, while everything inside m_rowsHost is thrown away and built again on
 * each apply(), so no pointer to a row may be kept across drawings.
 */
#include "chat/tools/views/DeleteMealEntriesCard.h"

#include "chat/tools/GramsText.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Only the first character is changed, so "lunch" becomes "Lunch" and "LUNCH" stays as it is.
QString DeleteMealEntriesCard::amountText(const DeleteMealEntriesOutput::Entry& entry) {
    QString meal = entry.mealType;
    if (!meal.isEmpty()) {
        // The first character, which may be two UTF-16 units.
        const qsizetype first = meal.at(0).isHighSurrogate() && meal.size() > 1 ? 2 : 1;
        meal = meal.left(first).toUpper() + meal.mid(first);
    }
    return gramsText(entry.quantityG) + QStringLiteral(" \u00B7 ") + meal;
}

DeleteMealEntriesCard::Display DeleteMealEntriesCard::derive(const Fields& fields) {
    const DeleteMealEntriesOutput& model = fields.payload;
    Display d;
    // The heading follows deletedCount, while the rows follow the list of entries. The two are
    // separate values, so a count can be shown even when no entry is named.
    d.heading = model.deletedCount == 1 ? tr("Entry removed") : tr("Entries removed");
    if (model.entries.isEmpty()) {
        d.hint = tr("To undo, re-add from chat.");
        return d;
    }
    for (const auto& entry : model.entries) {
        // Filled by position: id, name, amount.
        d.rows.append({entry.id,
                       entry.foodName.isEmpty() ? QStringLiteral("\u2014") : entry.foodName,
                       amountText(entry)});
    }
    return d;
}

DeleteMealEntriesCard::DeleteMealEntriesCard(Fields fields, QWidget* parent)
    : ToolCardFrame(14, PulseColor::PulseSurface, parent)
    , m_fields(std::move(fields)) {
    content()->setSpacing(4);
    m_heading = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    content()->addWidget(m_heading);
    content()->addSpacing(2);
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    content()->addWidget(m_rowsHost);
    apply();
}

void DeleteMealEntriesCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void DeleteMealEntriesCard::apply() {
    const Display d = display();
    m_heading->setText(d.heading);
    setAccessibleName(d.heading);
    // takeAt() only detaches an item, so the item and its widget are both deleted here. Deleting a
    // row's widget takes its name and amount labels with it, since they are its children. Without
    // this loop a second drawing would add its rows below the old ones.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    if (d.hint) {
        auto* hint = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                      PulseColor::PulseInkMute, 2, m_rowsHost);
        hint->setText(*d.hint);
        m_rows->addWidget(hint);
        return;
    }
    QFont struck = PulseFont::makeSystem(13, QFont::Medium);
    struck.setStrikeOut(true);
    for (const Row& row : d.rows) {
        auto* line = new QWidget(m_rowsHost);
        line->setObjectName(QStringLiteral("entry"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* name = new ToolCardText(struck, PulseColor::PulseInkMute, 1, line);
        name->setText(row.name);
        name->setAccessibleName(row.name);
        // The stretch gives the name all the width that is left over. The amount has a fixed width
        // policy, so in a narrow card the name gives way and the amount stays whole.
        layout->addWidget(name, 1);
        // Digits of equal width keep the amounts from looking ragged from row to row.
        auto* amount = PulseLabel::label(
            row.amount,
            PulseFont::makeSystemVariant(12, QFont::Normal, PulseFont::Variant::monospacedDigits),
            PulseColor::PulseInkMute, line);
        amount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(amount, 0, Qt::AlignBaseline);
        m_rows->addWidget(line);
    }
}
