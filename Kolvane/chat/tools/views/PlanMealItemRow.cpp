#include "chat/tools/views/PlanMealItemRow.h"

#include "chat/tools/ToolJson.h"
#include "chat/tools/views/PlanMealHeader.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardMotion.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The name and quantity: its whole rectangle takes the tap.
class NameArea : public QWidget {
public:
    NameArea(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QFont struckFont(QFont font, bool struck) {
    font.setStrikeOut(struck);
    return font;
}

} // namespace

std::optional<QString> PlanMealItemRow::quantityText(double quantity, const QString& unit) {
    const QString trimmed = unit.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("g"))
        return std::nullopt;
    // A whole quantity is written as an integer; a fraction (or a value that
    // is no 64-bit whole number) as C's "%g".
    QString amount;
    const auto whole = ToolJson::wholeNumber(quantity);
    if (whole && double(*whole) == quantity)
        amount = QString::number(*whole);
    else
        amount = QString::asprintf("%g", quantity);
    return QStringLiteral("(") + amount + QLatin1Char(' ') + trimmed + QStringLiteral(")");
}

PlanMealItemRow::Display PlanMealItemRow::derive(const Fields& fields) {
    const ProposeMealPlanOutput::Meal& meal = fields.meal;
    Display d;
    d.gramsText = QString::number(ToolJson::clampedWholeNumber(meal.amountG)) + QLatin1Char('g');
    d.gramsColor = meal.pinned == true ? PulseColor::PulseBlue : PulseColor::PulseInkMute;
    d.name = meal.foodName;
    d.quantityText = quantityText(meal.quantity, meal.unit);
    if (meal.macros) {
        const MacroFigures figures = planMacroFigures(*meal.macros);
        d.pills = MacroPillsFields{figures.p, figures.f, figures.c, figures.kcal, true};
    }
    d.struck = fields.struck;
    return d;
}

PlanMealItemRow::PlanMealItemRow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_grams = PulseLabel::label({}, PulseFont::monoBold12(), PulseColor::PulseInkMute, this);
    m_grams->setFixedWidth(38);
    row->addWidget(m_grams, 0, Qt::AlignTop);

    m_nameArea = new NameArea([this] { toggleExpanded(); }, this);
    auto* name = new QHBoxLayout(m_nameArea);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(4);
    const QFont nameFont = PulseFont::makeSystem(13, QFont::Normal);
    m_nameOneLine = new ToolCardText(nameFont, PulseColor::PulseInk, 1, m_nameArea);
    m_nameWhole = new ToolCardText(nameFont, PulseColor::PulseInk, 0, m_nameArea);
    name->addWidget(m_nameOneLine, 1, Qt::AlignVCenter);
    name->addWidget(m_nameWhole, 1, Qt::AlignVCenter);
    m_quantity = PulseLabel::label({}, PulseFont::makeSystem(11, QFont::Normal),
                                   PulseColor::PulseInkMute, m_nameArea);
    name->addWidget(m_quantity, 0, Qt::AlignVCenter);
    row->addWidget(m_nameArea, 1);

    m_pills = new MacroPills({}, this);
    row->addWidget(m_pills, 0, Qt::AlignTop);
    apply();
}

void PlanMealItemRow::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void PlanMealItemRow::toggleExpanded() {
    const int before = height();
    m_expanded = !m_expanded;
    apply();
    ToolCardMotion::easeHeight(this, before);
}

void PlanMealItemRow::apply() {
    const Display d = display();
    m_grams->setText(d.gramsText);
    m_grams->setColor(d.gramsColor);
    m_grams->setFont(struckFont(PulseFont::monoBold12(), d.struck));
    const QFont nameFont = struckFont(PulseFont::makeSystem(13, QFont::Normal), d.struck);
    for (ToolCardText* text : {m_nameOneLine, m_nameWhole}) {
        text->setText(d.name);
        text->setFont(nameFont);
    }
    m_nameOneLine->setVisible(!m_expanded);
    m_nameWhole->setVisible(m_expanded);
    m_quantity->setVisible(d.quantityText.has_value());
    m_quantity->setText(d.quantityText.value_or(QString()));
    m_quantity->setFont(struckFont(PulseFont::makeSystem(11, QFont::Normal), d.struck));
    m_pills->setVisible(d.pills.has_value());
    if (d.pills)
        m_pills->setFields(*d.pills);
    updateGeometry();
}
