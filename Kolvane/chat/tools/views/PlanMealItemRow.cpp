/*
 * Shows one food of a plan as grams, a tappable name with its quantity, and macro pills. The
 * fields are reduced to display values, which apply() writes into widgets that live as long as the
 * row. The name and quantity sit outside Qt's layouts: NameArea measures and places them itself,
 * because the share each gets depends on whether the name is expanded. A tap there runs
 * toggleExpanded(), which flips the one piece of state that setFields() leaves alone and applies
 * again.
 */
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

#include <algorithm>
#include <cmath>

namespace {

// The name and quantity, each one line cut at its end (the name, expanded,
// on as many lines as it needs), the quantity right after the name. The name
// takes its room first and the quantity what is left, at least its start.
// Its whole rectangle takes the tap.
class NameArea : public QWidget {
public:
    NameArea(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }
    // Must run before anything asks for a size or a layout, since the helpers below use the three
    // pointers unchecked. The texts are children of this area, so they can't exist yet when its
    // constructor runs.
    void setTexts(ToolCardText* oneLine, ToolCardText* whole, ToolCardText* quantity) {
        m_oneLine = oneLine;
        m_whole = whole;
        m_quantity = quantity;
    }
    // The parent layout may settle on the same size as before, and then no resize event comes;
    // placing at once covers that case.
    void relayout() {
        updateGeometry();
        place();
    }

    // The width at which neither text is cut, with the gap counted only when a quantity is shown.
    QSize sizeHint() const override {
        const int width =
            name()->sizeHint().width() + (hasQuantity() ? gap + m_quantity->sizeHint().width() : 0);
        return {width, heightForWidth(width)};
    }
    // The quantity can give up all its room, so only the name limits how narrow the area may get.
    QSize minimumSizeHint() const override { return name()->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto [nameWidth, quantityWidth] = widths(width);
        const int nameHeight = name()->heightForWidth(nameWidth);
        return hasQuantity() ? std::max(nameHeight, m_quantity->heightForWidth(quantityWidth))
                             : nameHeight;
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release point decides: a press that is dragged out of the area before the button is
        // lifted does not count as a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    static constexpr int gap = 4;

    // isHidden() reports the text's own state, whereas isVisible() would be false as long as a
    // parent is not yet shown, and sizes are needed before then.
    ToolCardText* name() const { return m_whole->isHidden() ? m_oneLine : m_whole; }
    bool hasQuantity() const { return !m_quantity->isHidden(); }

    // Splits the width into name and quantity. With width 200 and a quantity of 60, a one-line
    // name of 120 gets 120 and the quantity 60; a name of 300 takes all 200 and leaves the
    // quantity 0. Expanded, that long name gets 200 - 4 - 60 = 136 and wraps, and the quantity
    // keeps its 60.
    std::pair<int, int> widths(int width) const {
        if (!hasQuantity())
            return {width, 0};
        const int natural = name()->sizeHint().width();
        const int quantity = m_quantity->sizeHint().width();
        // On one line the name takes its room first; shown whole, it wraps
        // beside the quantity, which keeps up to half the width.
        const int nameWidth =
            m_whole->isHidden()
                ? std::clamp(width, 0, natural)
                : std::clamp(width - gap - std::min(quantity, width / 2), 0, natural);
        // The remainder is negative when the name fills the width, hence the lower bound of 0.
        int quantityWidth = std::clamp(width - nameWidth - gap, 0, quantity);
        // Too little room for even the start of it: none.
        if (quantityWidth < std::min(quantity, m_quantity->minimumSizeHint().width()))
            quantityWidth = 0;
        return {nameWidth, quantityWidth};
    }

    // Uses the same split as heightForWidth(), so the texts fit the height that was asked for.
    // Each is centred vertically on its own.
    void place() {
        const auto [nameWidth, quantityWidth] = widths(width());
        const int nameHeight = name()->heightForWidth(nameWidth);
        name()->setGeometry(0, (height() - nameHeight) / 2, nameWidth, nameHeight);
        if (hasQuantity()) {
            const int quantityHeight = m_quantity->heightForWidth(quantityWidth);
            m_quantity->setGeometry(nameWidth + gap, (height() - quantityHeight) / 2, quantityWidth,
                                    quantityHeight);
        }
    }

    std::function<void()> m_onTap;
    ToolCardText* m_oneLine = nullptr;
    ToolCardText* m_whole = nullptr;
    ToolCardText* m_quantity = nullptr;
};

// Sets the flag either way, so a row that is no longer struck loses its line.
QFont struckFont(QFont font, bool struck) {
    font.setStrikeOut(struck);
    return font;
}

} // namespace

std::optional<QString> PlanMealItemRow::quantityText(double quantity, const QString& unit) {
    const QString trimmed = unit.trimmed();
    // The comparison is exact after trimming: " g " gives nothing, while "G" or "grams" is shown.
    if (trimmed.isEmpty() || trimmed == QLatin1String("g"))
        return std::nullopt;
    // A whole quantity is written as an integer; a fraction (or a value that
    // is no 64-bit whole number) as C's "%g".
    QString amount;
    const auto whole = ToolJson::wholeNumber(quantity);
    // Comparing back with the original catches fractions: 2.0 equals its whole number and gives
    // "2", but 0.5 equals none and gives "0.5". "%g" keeps six significant digits, so a third
    // reads 0.333333.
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
    // A fixed width lets the names of stacked rows start at the same place.
    m_grams->setFixedWidth(38);
    row->addWidget(m_grams, 0, Qt::AlignTop);

    auto* nameArea = new NameArea([this] { toggleExpanded(); }, this);
    m_nameArea = nameArea;
    const QFont nameFont = PulseFont::makeSystem(13, QFont::Normal);
    // Two texts hold the same name, limited to one line and unlimited (0); apply() shows one of
    // them at a time.
    m_nameOneLine = new ToolCardText(nameFont, PulseColor::PulseInk, 1, m_nameArea);
    m_nameWhole = new ToolCardText(nameFont, PulseColor::PulseInk, 0, m_nameArea);
    m_quantity = new ToolCardText(PulseFont::makeSystem(11, QFont::Normal),
                                  PulseColor::PulseInkMute, 1, m_nameArea);
    nameArea->setTexts(m_nameOneLine, m_nameWhole, m_quantity);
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
    // The height has to be read before apply() changes the row, as it is the starting point for
    // the easing.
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
    // Both variants are kept up to date, so a later tap only has to swap which one is shown.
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
    // Comes after the texts, fonts and visibility are set, because the split is computed from
    // them. The cast holds since the constructor stores a NameArea here; the member is a plain
    // QWidget because that class is local to this file.
    static_cast<NameArea*>(m_nameArea)->relayout();
    updateGeometry();
}
