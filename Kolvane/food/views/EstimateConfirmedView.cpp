/*
 * Shows that a food was logged, with its name, its day and, when known, its macros. derive() turns
 * the fields into display texts, and the constructor lays those out once, leaving out the macro
 * box when there are no figures. Figures that fit an int go to the MealMacroTotals widget, others
 * to a plain text line. Done is only passed on as doneRequested; the view does not close itself.
 */
#include "food/views/EstimateConfirmedView.h"

#include "food/views/EstimateViewPieces.h"
#include "ui/Appearance.h"
#include "ui/MealMacroTotals.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

class CheckSymbol : public QWidget {
public:
    explicit CheckSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(64, 64);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paint(painter,
                             TemplateImage::symbolPath(QStringLiteral("checkmark.circle.fill")),
                             QRectF(rect()), ThemedColor(PulseColor::PulseGood).resolve());
    }
};

// Guards the casts to int below, which are undefined for NaN, infinity or a value out of range. It
// tests the rounded value, as that is what gets cast: 2147483647.4 rounds to the largest int and
// passes, while 2147483647.5 rounds up to 2147483648 and fails.
bool hasWholeForm(double value) {
    const double rounded = std::round(value);
    return std::isfinite(rounded) && std::abs(rounded) <= std::numeric_limits<int>::max();
}

} // namespace

EstimateConfirmedView::Display EstimateConfirmedView::derive(const Fields& fields) {
    Display display;
    display.title = tr("Logged");
    display.foodName = fields.foodName;
    // The backend's date exactly as it came: no formatting, no "today".
    display.dayLine = tr("Added to your day for %1.").arg(fields.date);
    // Without a full portion the macros stay unset, not zero. The order of protein, fat, carbs and
    // kcal is fixed, because the text line picks them by position.
    if (fields.fullPortion) {
        const Macros& set = *fields.fullPortion;
        display.macros = QStringList{
            EstimateViewPieces::wholeText(set.proteinG), EstimateViewPieces::wholeText(set.fatG),
            EstimateViewPieces::wholeText(set.carbsG), EstimateViewPieces::wholeText(set.kcal)};
    }
    return display;
}

EstimateConfirmedView::EstimateConfirmedView(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("EstimateConfirmedView"));
    // The parameter has been moved into m_fields by now, so everything from here on must read the
    // member.
    const Display shown = display();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // This stretch and the one below the macros share the spare height, which centres the content
    // and keeps Done at the bottom.
    column->addStretch(1);
    column->addWidget(new CheckSymbol(this), 0, Qt::AlignHCenter);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(24, 0, 24, 0);
    text->setSpacing(8);
    auto* title = PulseLabel::label(shown.title, PulseFont::heavy30(), PulseColor::PulseInk, this);
    title->setAlignment(Qt::AlignHCenter);
    text->addWidget(title);
    auto* name = PulseLabel::label(shown.foodName, PulseFont::regular17(), PulseColor::PulseInkSoft,
                                   this, true);
    name->setAlignment(Qt::AlignHCenter);
    name->setObjectName(QStringLiteral("foodName"));
    text->addWidget(name);
    auto* day = PulseLabel::label(shown.dayLine, PulseFont::regular14(), PulseColor::PulseInkMute,
                                  this, true);
    day->setAlignment(Qt::AlignHCenter);
    text->addWidget(day);
    column->addLayout(text);

    if (shown.macros) {
        auto* box = new EstimateBox({PulseColor::PulseBg, PulseColor::PulseLine, 8}, this);
        box->setObjectName(QStringLiteral("macroBox"));
        auto* inner = new QHBoxLayout(box);
        inner->setContentsMargins(16, 12, 16, 12);
        // Dereferencing relies on the macros being set only when the full portion is.
        const Macros& set = *m_fields.fullPortion;
        // One figure that does not fit sends all four to the text line, so the two forms are not
        // mixed. Otherwise each is rounded, so 612.5 kcal becomes 613.
        if (hasWholeForm(set.proteinG) && hasWholeForm(set.fatG) && hasWholeForm(set.carbsG) &&
            hasWholeForm(set.kcal)) {
            inner->addWidget(new MealMacroTotals(
                MacroFigures{int(std::round(set.proteinG)), int(std::round(set.fatG)),
                             int(std::round(set.carbsG)), int(std::round(set.kcal))},
                box));
        } else {
            const QStringList& m = *shown.macros;
            inner->addWidget(PulseLabel::label(
                QStringLiteral("P %1  F %2  C %3 | %4").arg(m[0], m[1], m[2], m[3]),
                PulseFont::monoMedium13(), PulseColor::PulseInk, box));
        }
        column->addWidget(box, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    auto* done = new EstimateBarButton({tr("Done"), PulseFont::heavy17()}, this);
    m_done = done;
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QAbstractButton::clicked, this, &EstimateConfirmedView::doneRequested);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 16);
    bar->addWidget(done);
    column->addLayout(bar);
    Appearance::current().followColorScheme(this);
}

// Paints its own background and resolves the colour each time, so a repaint after a scheme change
// is enough.
void EstimateConfirmedView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}
