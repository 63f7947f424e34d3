/*
 * Shows two rows of macro figures on a rounded card with a thin divider between them. Data runs
 * one way: derive turns the stored amounts into labels and whole-number figures, and apply pushes
 * those into the child views. The constructor creates the children before it calls apply, which
 * writes to all four of them; setFields then reuses the same path. The card's background and
 * outline are painted here, beneath the children.
 */
#include "ui/EstimateTwoRowMacros.h"

#include "ui/Appearance.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Halves away from zero, held to the range the line views take.
int rounded(double value) {
    // NaN fails both range comparisons below and would reach the cast, whose result is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    // Compared while still a double, because casting a value outside the range of int is
    // undefined. So 3e9 and infinity both become 2147483647, while 2.5 gives 3 and -2.5 gives -3.
    if (r >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

MacroFigures figures(const EstimateTwoRowMacros::Amounts& set) {
    // Filled by position as protein, fat, carbs, kcal, which is not the order of the members in
    // Amounts.
    return {rounded(set.proteinG), rounded(set.fatG), rounded(set.carbsG), rounded(set.kcal)};
}

class SoftDivider : public QWidget {
public:
    explicit SoftDivider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

// A row's label gives way to its figures: in a narrow card it is cut at its
// end with an ellipsis, while the figures keep their whole width.
class ElidedEyebrow : public PulseLabel {
public:
    explicit ElidedEyebrow(QWidget* parent)
        : PulseLabel({}, parent) {
        setFont(PulseEyebrow::font());
        setColor(PulseColor::PulseInkMute);
        setProperty("elidesText", true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize minimumSizeHint() const override {
        // The least width is that of the ellipsis alone, so a layout may shrink the label that far
        // before the row runs out of room.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("\u2026")), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        const QRect box = contentsRect();
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, box.width()));
    }
};

} // namespace

EstimateTwoRowMacros::Display EstimateTwoRowMacros::derive(const Fields& fields) {
    // The portion's weight is rounded like the figures, so 182.5 reads as ~183g.
    return {tr("PER 100g"), figures(fields.per100g),
            tr("FULL PORTION (~%1g)").arg(rounded(fields.fullQuantityG)),
            figures(fields.fullPortion)};
}

EstimateTwoRowMacros::EstimateTwoRowMacros(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);
    // Takes the member pointers by reference, so each call both builds a row and sets the two
    // members that apply uses later.
    const auto row = [&](PulseLabel*& label, MealMacroTotals*& totals) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        label = new ElidedEyebrow(this);
        // Stretch 1 here against 0 for the totals gives spare width to the label.
        line->addWidget(label, 1, Qt::AlignVCenter);
        totals = new MealMacroTotals({}, this);
        line->addWidget(totals, 0, Qt::AlignVCenter);
        stack->addLayout(line);
    };
    row(m_per100gLabel, m_per100g);
    stack->addWidget(new SoftDivider(this));
    row(m_fullLabel, m_full);
    Appearance::current().followColorScheme(this);
    apply();
}

void EstimateTwoRowMacros::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void EstimateTwoRowMacros::apply() {
    const Display d = display();
    m_per100gLabel->setText(d.per100gLabel);
    m_per100g->setFields(d.per100g);
    m_fullLabel->setText(d.fullPortionLabel);
    m_full->setFields(d.fullPortion);
}

void EstimateTwoRowMacros::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-wide outline sharp and within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, ThemedColor(PulseColor::PulseBg).resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.drawPath(path);
}
