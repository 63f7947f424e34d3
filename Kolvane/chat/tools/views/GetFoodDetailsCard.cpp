/*
 * Shows one block per food with its macros and two sections that open and close: one for details
 * such as brand and barcode, one for micronutrients. block() works out everything a food shows
 * from its data and its two flags, and apply() builds the widgets from that. Which sections are
 * open is kept in m_flags under the food's id, outside the widgets, because each redraw discards
 * them all. A click flips a flag, redraws every block and then hands the old height to the easing
 * helper.
 */
#include "chat/tools/views/GetFoodDetailsCard.h"

#include "chat/tools/GramsText.h"
#include "chat/tools/ToolJson.h"
#include "chat/tools/views/PerFoodMicronutrientList.h"
#include "chat/tools/views/ToolCardIcon.h"
#include "chat/tools/views/ToolCardMotion.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

namespace {

using Food = GetFoodDetailsOutput::Food;

// A toggle without chrome: its whole row takes the tap.
class PlainToggle : public QAbstractButton {
public:
    explicit PlainToggle(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // The width fills the block so the empty part of the row can be tapped too; the height is
        // held to sizeHint().
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The button has no text or icon of its own, so its size comes from the layout put on it.
    // Until there is one, the size is invalid.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // Draws nothing for the button itself; the icons and labels inside are child widgets and paint
    // themselves.
    void paintEvent(QPaintEvent*) override {}
};

// Builds one label and value pair. The returned layout has no parent yet, so the caller must add
// it to a layout, while the two widgets already belong to the given parent.
QHBoxLayout* lineRow(const GetFoodDetailsCard::Line& line, const QFont& labelFont,
                     const QFont& valueFont, const ThemedColor& valueColor, QWidget* parent,
                     Qt::TextElideMode elide) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(PulseLabel::label(line.label, labelFont, PulseColor::PulseInkMute, parent));
    row->addStretch(1);
    row->addSpacing(8);
    // One line, cut to the width the row leaves it rather than a fixed one.
    auto* value = new ToolCardText(valueFont, valueColor, 1, parent);
    value->setObjectName(QStringLiteral("value"));
    value->setAlignment(Qt::AlignRight);
    value->setElideMode(elide);
    value->setText(line.value);
    // The full value stays readable here when the line is cut short.
    value->setToolTip(line.value);
    row->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QString GetFoodDetailsCard::sourceLabel(GetFoodDetailsOutput::Source source) {
    switch (source) {
    case GetFoodDetailsOutput::Source::usda:
        return tr("USDA");
    case GetFoodDetailsOutput::Source::user:
        return tr("Custom");
    case GetFoodDetailsOutput::Source::recipe:
        return tr("Recipe");
    case GetFoodDetailsOutput::Source::estimate:
        return tr("Estimate");
    }
    // Reached only by a value outside the listed enumerators. With no default case in the switch,
    // a compiler can still warn when a new source is added without a label.
    return tr("Custom");
}

QString GetFoodDetailsCard::caloriesText(double kcal) {
    return QString::number(ToolJson::clampedWholeNumber(kcal)) + QStringLiteral(" kcal");
}

// Pure function of the food and its flags: it reads no card state and creates no widgets, so
// apply() can call it again on every redraw.
GetFoodDetailsCard::Block GetFoodDetailsCard::block(const Food& food, Flags flags) {
    Block b;
    b.id = food.id;
    b.name = food.name;
    b.sourceText = sourceLabel(food.source);
    const bool hasBrand = food.brand && !food.brand->isEmpty();
    const bool hasServing = food.servingLabel.has_value() || food.servingSizeG.has_value();
    const bool hasBarcode = food.barcode && !food.barcode->isEmpty();
    // Source and visibility are known for every food and do not count here. A food with no brand,
    // serving or barcode therefore gets no details toggle at all, even though those two could be
    // listed.
    b.hasMeta = hasBrand || hasServing || hasBarcode;
    // The icons are a closed-state summary of what the section holds. The visibility icon comes
    // first and is there for every food; the others appear only when their data does.
    b.metaIcons.append(food.isPublic ? QStringLiteral("globe") : QStringLiteral("lock"));
    if (hasBrand)
        b.metaIcons.append(QStringLiteral("building.2"));
    if (hasServing)
        b.metaIcons.append(QStringLiteral("fork.knife"));
    if (hasBarcode)
        b.metaIcons.append(QStringLiteral("barcode"));
    b.metaChevron =
        flags.metaExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    b.metaToggleLabel = flags.metaExpanded ? tr("Hide food details") : tr("Show food details");
    // The rows stay empty while the section is closed, and apply() takes that as the sign to leave
    // them out.
    if (b.hasMeta && flags.metaExpanded) {
        if (hasBrand)
            b.metaRows.append({tr("Brand"), *food.brand});
        b.metaRows.append({tr("Source"), b.sourceText});
        // A label wins over a size: with the label "1 cup" and a size of 240 the row says "1 cup",
        // and the grams appear only when the label is missing or empty.
        if (food.servingLabel && !food.servingLabel->isEmpty())
            b.metaRows.append({tr("Serving"), *food.servingLabel});
        else if (food.servingSizeG)
            b.metaRows.append({tr("Serving"), gramsText(*food.servingSizeG)});
        if (hasBarcode)
            b.metaRows.append({tr("Barcode"), *food.barcode});
        b.metaRows.append({tr("Visibility"), food.isPublic ? tr("Public") : tr("Private")});
    }
    b.macroRows = {{tr("Protein"), gramsText(food.proteinG)},
                   {tr("Carbs"), gramsText(food.carbsG)},
                   {tr("Fat"), gramsText(food.fatG)},
                   {tr("Calories"), caloriesText(food.kcalPer100g)}};
    b.microCount = food.micros.size();
    // tr() takes its count as an int, so the list's larger size type is capped before the
    // conversion. microCount itself keeps the full value.
    const int n = int(std::min<qsizetype>(b.microCount, std::numeric_limits<int>::max()));
    // One nutrient, any other count nutrients.
    b.microCountText = n == 1 ? tr("%n nutrient", nullptr, n) : tr("%n nutrients", nullptr, n);
    // The open state is tested first, so the count matters only when closed: 1 gives "Show 1
    // nutrient" and 12 gives "Show 12 nutrients".
    b.microToggleLabel = flags.microsExpanded ? tr("Hide micronutrients")
                         : n == 1             ? tr("Show %n nutrient", nullptr, n)
                                              : tr("Show %n nutrients", nullptr, n);
    b.microChevron =
        flags.microsExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    // The flag alone is not enough: a food whose flag is set may come back in a later answer
    // without any micronutrients.
    b.showsMicros = flags.microsExpanded && b.microCount > 0;
    return b;
}

GetFoodDetailsCard::GetFoodDetailsCard(Fields fields, QWidget* parent)
    : ToolCardFrame(14, PulseColor::PulseSurface, parent)
    , m_fields(std::move(fields)) {
    setAccessibleName(tr("Food details"));
    content()->setSpacing(4);
    auto* eyebrow =
        ToolCardPieces::eyebrow(tr("Food details").toUpper(), PulseColor::PulseInkMute, this);
    content()->addWidget(eyebrow);
    content()->addSpacing(2);
    auto* blocks = new QWidget(this);
    m_blocks = new QVBoxLayout(blocks);
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(4);
    content()->addWidget(blocks);
    apply();
}

void GetFoodDetailsCard::setFields(const Fields& fields) {
    // The chat draws its rows again for many reasons; the same answer keeps
    // the blocks as they are.
    if (fields.payload == m_fields.payload)
        return;
    // m_flags is left alone, so a food that appears again under the same id keeps its sections
    // open or closed as the user left them.
    m_fields = fields;
    apply();
}

// The order matters: the height must be read before apply() replaces the blocks, since it is the
// starting point handed to easeHeight(). The flags are keyed by id, so two blocks with the same id
// would open and close together.
void GetFoodDetailsCard::toggleMeta(const QString& foodId) {
    QWidget* blocks = m_blocks->parentWidget();
    const int before = blocks->height();
    m_flags[foodId].metaExpanded = !m_flags[foodId].metaExpanded;
    apply();
    ToolCardMotion::easeHeight(blocks, before);
}

// Works like toggleMeta() but on the other flag, so the two sections of a food open independently.
void GetFoodDetailsCard::toggleMicros(const QString& foodId) {
    QWidget* blocks = m_blocks->parentWidget();
    const int before = blocks->height();
    m_flags[foodId].microsExpanded = !m_flags[foodId].microsExpanded;
    apply();
    ToolCardMotion::easeHeight(blocks, before);
}

void GetFoodDetailsCard::apply() {
    // The blocks are small: they are laid out anew from the foods and flags.
    // Later: a toggle's own click brings this redraw.
    while (QLayoutItem* item = m_blocks->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. The item can go at once, because only the
        // widget may still be handling a click.
        delete item;
    }
    QWidget* parent = m_blocks->parentWidget();
    const QFont valueFont =
        PulseFont::makeSystemVariant(13, QFont::Medium, PulseFont::Variant::monospacedDigits);
    const QList<Food>& foods = m_fields.payload.foods;
    for (qsizetype i = 0; i < foods.size(); ++i) {
        const Food& food = foods.at(i);
        // value() returns default flags for a food that has not been toggled and adds no entry to
        // m_flags.
        const Block b = block(food, m_flags.value(food.id));
        // The divider goes before every block but the first, so 3 foods get 2 dividers and none
        // trails at the end.
        if (i > 0) {
            auto* divider = new QWidget(parent);
            auto* dividerLayout = new QVBoxLayout(divider);
            dividerLayout->setContentsMargins(0, 8, 0, 8);
            dividerLayout->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, divider));
            m_blocks->addWidget(divider);
        }
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("food:") + food.id);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);

        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        auto* name = new ToolCardText(PulseFont::makeSystem(13, PulseFont::semibold),
                                      PulseColor::PulseInk, 2, box);
        name->setText(b.name);
        header->addWidget(name, 1);
        header->addSpacing(8);
        header->addWidget(
            PulseLabel::label(b.sourceText, PulseFont::monoBold10(), PulseColor::PulseInkMute, box),
            0, Qt::AlignTop);
        layout->addLayout(header);

        if (b.hasMeta) {
            auto* toggle = new PlainToggle(box);
            toggle->setObjectName(QStringLiteral("metaToggle"));
            toggle->setAccessibleName(b.metaToggleLabel);
            auto* icons = new QHBoxLayout(toggle);
            icons->setContentsMargins(0, 0, 0, 0);
            icons->setSpacing(8);
            for (const QString& symbol : b.metaIcons)
                icons->addWidget(new ToolCardIcon(symbol, 11, PulseColor::PulseInkQuiet, toggle));
            icons->addStretch(1);
            icons->addWidget(
                new ToolCardIcon(b.metaChevron, 11, PulseColor::PulseInkQuiet, toggle));
            // Lets clicks on the icons fall through to the toggle, so the whole row acts as one
            // button. This must run after the last icon is added, as findChildren() sees only the
            // children that exist by then.
            for (QWidget* child : toggle->findChildren<QWidget*>())
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A copy of the id is captured, not a reference to the food, because the answer
            // holding the food can be replaced while the connection is alive.
            const QString id = food.id;
            connect(toggle, &QAbstractButton::clicked, this, [this, id] { toggleMeta(id); });
            layout->addWidget(toggle);
            if (!b.metaRows.isEmpty()) {
                auto* rows = new QVBoxLayout;
                rows->setSpacing(2);
                for (const Line& line : b.metaRows)
                    rows->addLayout(lineRow(line, PulseFont::makeSystem(11, QFont::Normal),
                                            PulseFont::monoBold10(), PulseColor::PulseInkSoft, box,
                                            Qt::ElideMiddle));
                layout->addLayout(rows);
            }
        }
        layout->addSpacing(4);
        layout->addWidget(
            ToolCardPieces::eyebrow(tr("per 100 g").toUpper(), PulseColor::PulseInkMute, box));
        for (const Line& line : b.macroRows)
            layout->addLayout(lineRow(line, PulseFont::makeSystem(12, QFont::Normal), valueFont,
                                      PulseColor::PulseInk, box, Qt::ElideRight));
        // A food without micronutrients gets no toggle, so there is no row that would open onto
        // nothing.
        if (b.microCount > 0) {
            layout->addSpacing(2);
            auto* toggle = new PlainToggle(box);
            toggle->setObjectName(QStringLiteral("microToggle"));
            toggle->setAccessibleName(b.microToggleLabel);
            auto* row = new QHBoxLayout(toggle);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new ToolCardIcon(QStringLiteral("chart.bar.doc.horizontal"), 11,
                                            PulseColor::PulseInkMute, toggle));
            row->addWidget(PulseLabel::label(b.microCountText, PulseFont::monoRegular12(),
                                             PulseColor::PulseInkMute, toggle));
            row->addStretch(1);
            row->addWidget(new ToolCardIcon(b.microChevron, 10, PulseColor::PulseInkMute, toggle));
            // As with the details toggle, this comes after every child of the row has been added.
            for (QWidget* child : toggle->findChildren<QWidget*>())
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QString id = food.id;
            connect(toggle, &QAbstractButton::clicked, this, [this, id] { toggleMicros(id); });
            layout->addWidget(toggle);
            if (b.showsMicros) {
                layout->addSpacing(4);
                // Created only while the section is open. Being a child of the box, the list is
                // deleted with it on the next redraw.
                layout->addWidget(new PerFoodMicronutrientList(food.micros, food.microUnits, box));
            }
        }
        m_blocks->addWidget(box);
    }
    // Tells the surrounding layout that the card's preferred size may have changed with the new
    // blocks.
    updateGeometry();
}
