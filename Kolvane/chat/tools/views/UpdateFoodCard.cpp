/*
 * Turns the changes of a food update into label-and-value rows and shows them under a header and
 * the food's name. The static derive and rowOf do all the wording without touching a widget; apply
 * then copies the result into the widgets. The constructor and setFields both end in apply, so
 * first display and later updates take the same path. The header, name and rows host are kept,
 * while the rows themselves are rebuilt each time.
 */
#include "chat/tools/views/UpdateFoodCard.h"

#include "chat/tools/GramsText.h"
#include "chat/tools/MicroCatalog.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString dash = QStringLiteral("\u2014");

// A missing text and an empty one look the same to the reader: both give the dash.
QString textOrDash(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : dash;
}

} // namespace

// The id is a fixed, untranslated key that apply uses as the row's object name, while the label
// follows the user's language.
UpdateFoodCard::Row UpdateFoodCard::rowOf(const UpdateFoodOutput::Change& change) {
    using Kind = UpdateFoodOutput::Change::Kind;
    switch (change.kind) {
    case Kind::brand:
        return {QStringLiteral("brand"), tr("Brand"), textOrDash(change.text)};
    case Kind::proteinG:
        // A missing amount counts as 0 for the macros and micros; only the serving size tells
        // missing from zero and shows the dash.
        return {QStringLiteral("proteinG"), tr("Protein"), gramsText(change.amount.value_or(0))};
    case Kind::carbsG:
        return {QStringLiteral("carbsG"), tr("Carbs"), gramsText(change.amount.value_or(0))};
    case Kind::fatG:
        return {QStringLiteral("fatG"), tr("Fat"), gramsText(change.amount.value_or(0))};
    case Kind::calories:
        return {QStringLiteral("calories"), tr("Calories"),
                QString::number(change.calories) + QStringLiteral(" kcal")};
    case Kind::servingSizeG:
        return {QStringLiteral("servingSizeG"), tr("Serving size"),
                change.amount ? gramsText(*change.amount) : dash};
    case Kind::servingLabel:
        return {QStringLiteral("servingLabel"), tr("Serving label"), textOrDash(change.text)};
    case Kind::barcode:
        return {QStringLiteral("barcode"), tr("Barcode"), textOrDash(change.text)};
    case Kind::micro:
        // Micros share one kind, so the key tells their rows apart and the change brings its own
        // unit.
        return {change.microKey, MicroCatalog::displayName(change.microKey),
                amountText(change.amount.value_or(0), change.unit)};
    }
    // Reached only by a kind value outside the cases above; the row is then empty.
    return {};
}

UpdateFoodCard::Display UpdateFoodCard::derive(const Fields& fields) {
    Display d;
    d.header = fields.payload.renamed ? tr("Food renamed") : tr("Food updated");
    d.foodName = fields.payload.foodName;
    for (const UpdateFoodOutput::Change& change : fields.payload.changes)
        d.rows.append(rowOf(change));
    // Assistive tools get just the header as the card's name, not the rows.
    d.accessibleLabel = d.header;
    return d;
}

UpdateFoodCard::UpdateFoodCard(Fields fields, QWidget* parent)
    : ToolCardFrame(14, PulseColor::PulseSurface, parent)
    , m_fields(std::move(fields)) {
    content()->setSpacing(4);
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseInkMute, this);
    m_header->setContentsMargins(0, 0, 0, 2);
    content()->addWidget(m_header);
    m_name = new ToolCardText(PulseFont::makeSystem(13, PulseFont::semibold), PulseColor::PulseInk,
                              2, this);
    content()->addWidget(m_name);
    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 2, 0, 0); // 2 points below the name when there are rows
    m_rows->setSpacing(4);
    content()->addWidget(m_rowsHost);
    // Must come last, since apply writes to every widget created above.
    apply();
}

void UpdateFoodCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void UpdateFoodCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    m_name->setText(d.foodName);
    // takeAt hands over the layout item, which does not own its widget, so both are deleted.
    // Without the first delete the old rows would stay as children of the host and show beside the
    // new ones.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont labelFont = PulseFont::makeSystem(12, QFont::Normal);
    const QFont valueFont =
        PulseFont::makeSystemVariant(13, QFont::Medium, PulseFont::Variant::monospacedDigits);
    for (const Row& row : d.rows) {
        auto* line = new QWidget(m_rowsHost);
        line->setObjectName(row.id);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* label = new ToolCardText(labelFont, PulseColor::PulseInkMute, 1, line);
        label->setText(row.label);
        auto* value = new ToolCardText(valueFont, PulseColor::PulseInk, 1, line);
        value->setText(row.value);
        value->setAlignment(Qt::AlignRight);
        layout->addWidget(label, 0);
        layout->addStretch(1);
        layout->addWidget(value, 0);
        m_rows->addWidget(line);
    }
    // An empty host would still take up its top margin and the spacing below the name; hidden, it
    // takes no room.
    m_rowsHost->setVisible(!d.rows.isEmpty());
    setAccessibleName(d.accessibleLabel);
}
