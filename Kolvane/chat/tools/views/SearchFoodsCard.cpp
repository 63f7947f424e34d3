/*
 * Shows the result of a food search, folded to its top match until the user opens it. derive()
 * works out the header, the visible rows and the toggle from the payload and the expanded flag,
 * and apply() rebuilds the rows from that. A click on the toggle flips the flag, applies again and
 * animates the height of the row host. New fields replace the payload but leave the flag as it is,
 * so an open card stays open.
 */
#include "chat/tools/views/SearchFoodsCard.h"

#include "chat/tools/views/SearchFoodRow.h"
#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/MacroPills.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString sourceWord(SearchFoodsOutput::Source source) {
    switch (source) {
    case SearchFoodsOutput::Source::usda:
        return QStringLiteral("USDA");
    case SearchFoodsOutput::Source::user:
        return QStringLiteral("User");
    case SearchFoodsOutput::Source::recipe:
        return QStringLiteral("Recipe");
    }
    // Reached only by a value outside the enum's cases; the subtitle then has no source word.
    return {};
}

// The fold toggle: its text and chevron at the leading edge, the whole row
// its tap area, 8 points above and below.
class FoldToggle : public QAbstractButton {
public:
    explicit FoldToggle(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(PulseFont::makeSystem(12, PulseFont::semibold));
        Appearance::current().followColorScheme(this);
    }

    void setChevronUp(bool up) {
        m_up = up;
        // The flag is a plain member, so the button has to be told to repaint.
        update();
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Text, a gap of 4 and the 10-point chevron, the same numbers paintEvent() draws with;
        // both places must change together. The extra 16 in height is 8 above and 8 below.
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 4 + 10)),
                int(std::ceil(metrics.height() + 16))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QColor blue = ThemedColor(PulseColor::PulseBlue).resolve();
        const QFontMetricsF metrics(font());
        const qreal textWidth = metrics.horizontalAdvance(text());
        painter.setFont(font());
        painter.setPen(blue);
        // Drawing at a point places the baseline, not the top edge. With height 31, a font height
        // of 15 and an ascent of 12 it lies at (31 - 15) / 2 + 12 = 20, which centres the line.
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(QPointF(0, baseline), text());
        const QRectF chevron(textWidth + 4, (height() - 10) / 2.0, 10, 10);
        ToolCardSymbol::paint(
            painter, m_up ? ToolCardSymbol::Shape::chevronUp : ToolCardSymbol::Shape::chevronDown,
            chevron, blue);
    }

private:
    bool m_up = false;
};

} // namespace

SearchFoodsCard::Row SearchFoodsCard::rowOf(const SearchFoodsOutput::Result& result) {
    using ToolCardFigures::clampedInt;
    using ToolCardFigures::whole;
    Row row;
    row.id = result.id;
    row.name = result.name;
    // A missing or empty brand leaves the source word alone, without a leading dot; a brand "Farm"
    // from usda gives "Farm · USDA".
    row.subtitle = result.brand && !result.brand->isEmpty()
                       ? *result.brand + QStringLiteral(" \u00B7 ") + sourceWord(result.source)
                       : sourceWord(result.source);
    row.p = clampedInt(whole(result.proteinG));
    row.f = clampedInt(whole(result.fatG));
    row.c = clampedInt(whole(result.carbsG));
    row.kcal = clampedInt(whole(result.kcalPer100g));
    return row;
}

SearchFoodsCard::Display SearchFoodsCard::derive(const Fields& fields, bool expanded) {
    const SearchFoodsOutput& model = fields.payload;
    Display d;
    d.header = QStringLiteral("SEARCH \u00B7 ");
    if (!model.query.isEmpty())
        d.header += model.query.toUpper() + QStringLiteral(" \u00B7 ");
    // The header reports the payload's count, while rows and toggle go by the results actually
    // held. A count of 12 with 5 results gives "12 RESULTS" and "Show 4 more".
    d.header += model.count == 1 ? QStringLiteral("1 RESULT")
                                 : QString::number(model.count) + QStringLiteral(" RESULTS");

    const qsizetype total = model.results.size();
    d.showsNoMatches = total == 0;
    // Folded, at most one row shows, and the minimum also covers an empty list. A single result is
    // complete either way, so it gets no toggle.
    const qsizetype visible = expanded || total == 1 ? total : std::min<qsizetype>(total, 1);
    for (qsizetype i = 0; i < visible; ++i)
        d.rows.append(rowOf(model.results[i]));
    d.showsToggle = total > 1;
    if (d.showsToggle) {
        d.toggleText =
            expanded ? QStringLiteral("Show less") : QStringLiteral("Show %1 more").arg(total - 1);
        d.chevronUp = expanded;
        d.toggleAccessibleLabel =
            expanded ? QStringLiteral("Collapse results") : QStringLiteral("Show all results");
    }
    // first() needs a non-empty list, which the test on total ensures. The three-argument arg()
    // replaces all markers in one pass, so a "%2" typed in the query stays as it is.
    d.accessibleLabel =
        total == 0
            ? QStringLiteral("Search for %1 returned no results.").arg(model.query)
            : QStringLiteral("Search for %1 returned %2 results, top match %3.")
                  .arg(model.query, QString::number(model.count), model.results.first().name);
    return d;
}

SearchFoodsCard::SearchFoodsCard(Fields fields, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_header);

    m_noMatches = PulseLabel::label(tr("No matches in catalog."), PulseFont::regular14(),
                                    PulseColor::PulseInkMute, this);
    m_noMatches->setContentsMargins(0, 8, 0, 0);
    content()->addWidget(m_noMatches);

    m_rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 8, 0, 0);
    m_rows->setSpacing(0);
    content()->addWidget(m_rowsHost);

    m_toggleSeparator = new ToolCardSeparator(PulseColor::PulseLineSoft, this);
    content()->addWidget(m_toggleSeparator);
    m_toggle = new FoldToggle(this);
    connect(m_toggle, &QAbstractButton::clicked, this, &SearchFoodsCard::toggle);
    content()->addWidget(m_toggle);
    apply();
}

void SearchFoodsCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

QAbstractButton* SearchFoodsCard::toggleButton() const {
    return m_toggle;
}

void SearchFoodsCard::toggle() {
    // Must be read before apply() replaces the rows, as the fold starts from the old height.
    const int from = m_rowsHost->height();
    m_expanded = !m_expanded;
    apply();
    // With reduced motion, or while the card is not on screen, the rows simply take their new
    // height.
    if (!Appearance::current().reduceMotion() && isVisible()) {
        // A quick second click would otherwise leave two animations driving the same property.
        // Stopping also deletes the old one, since it was started with DeleteWhenStopped.
        if (m_fold)
            m_fold->stop();
        m_fold = new QPropertyAnimation(m_rowsHost, "maximumHeight", this);
        m_fold->setDuration(foldMilliseconds);
        m_fold->setEasingCurve(QEasingCurve::OutCubic);
        m_fold->setStartValue(from);
        m_fold->setEndValue(m_rowsHost->sizeHint().height());
        // Lifts the height limit once the fold has run to its end; if it stayed, taller content
        // applied later would be cut off. A stopped animation does not emit finished, so the limit
        // then stays for the next one to take over.
        connect(m_fold, &QPropertyAnimation::finished, m_rowsHost,
                [host = m_rowsHost] { host->setMaximumHeight(QWIDGETSIZE_MAX); });
        m_fold->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Haptics::impact(HapticImpactStyle::light);
}

void SearchFoodsCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    m_noMatches->setVisible(d.showsNoMatches);
    // Hiding the host also removes its 8-point top margin, so only the no-matches line follows the
    // header.
    m_rowsHost->setVisible(!d.showsNoMatches);

    // Rows are deleted immediately. That works during a click because the toggle is not one of
    // them.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < d.rows.size(); ++i) {
        m_rows->addWidget(new SearchFoodRow(d.rows[i], m_rowsHost));
        if (i + 1 < d.rows.size())
            m_rows->addWidget(new ToolCardSeparator(PulseColor::PulseLineSoft, m_rowsHost));
    }
    m_toggleSeparator->setVisible(d.showsToggle);
    m_toggle->setVisible(d.showsToggle);
    m_toggle->setText(d.toggleText);
    m_toggle->setAccessibleName(d.toggleAccessibleLabel);
    // The cast holds because the constructor creates this button as a FoldToggle and nothing else
    // here assigns it.
    static_cast<FoldToggle*>(m_toggle)->setChevronUp(d.chevronUp);
    // The size hint is computed from the text, so the layout has to ask for it again.
    m_toggle->updateGeometry();
    setAccessibleName(d.accessibleLabel);
}
