/*
 * Builds the checkup card from one set of fields. The static derive function turns the source and
 * the completion into texts and flags without touching a widget, and the constructor lays them out
 * once inside a blue frame. Nothing updates the widgets afterwards, so changed fields need a new
 * card. A tap on the button leaves the card as startRequested, after a light haptic.
 */
#include "day/views/UpNextCheckupCard.h"

#include "day/views/DayPainting.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/UpNextCardStyle.h"
#include "day/views/UpNextEyebrow.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The form's button: heavy ink text on an outlined rounded rectangle.
class StartButton : public QAbstractButton {
public:
    StartButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, 46}; }
    // A minimum width of 0 lets a narrow column shrink the button, while the height stays at 46.
    QSize minimumSizeHint() const override { return {0, 46}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DayPainting::card(painter, QRectF(rect()), 14, ThemedColor::clear(), PulseColor::PulseLine);
        painter.setFont(PulseFont::heavy15());
        painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The progress mark: a half-filled circle (partial) or a filled check.
class ProgressMark : public QWidget {
public:
    ProgressMark(bool complete, QWidget* parent)
        : QWidget(parent)
        , m_complete(complete) {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the outline: half of the 1.4 pen lies outside the circle, and
        // 0.7 fits in the 1 px margin.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_complete) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemedColor(PulseColor::PulseGood).resolve());
            painter.drawEllipse(box);
            // The circle is 12 px wide here, so an inset of 3 on each side leaves a 6 px box for
            // the check.
            DayPainting::checkmark(painter, box.adjusted(3, 3, -3, -3),
                                   ThemedColor(PulseColor::PulseBg).resolve(), 1.6);
            return;
        }
        const QColor warn = ThemedColor(PulseColor::PulseWarn).resolve();
        painter.setPen(QPen(warn, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(warn);
        // Qt counts pie angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 90 degrees and sweeping 180 fills the left half.
        painter.drawPie(box, 90 * 16, 180 * 16);
    }

private:
    bool m_complete;
};

} // namespace

UpNextCheckupCard::Display UpNextCheckupCard::derive(const Fields& fields) {
    Display d;
    // The source is optional, and an empty one compares unequal to sheet, so it gets the general
    // wording.
    d.subtitle = fields.source == DayCheckupFieldSource::sheet
                     ? tr("Weight and your coach questions.")
                     : tr("Weight and a few quick questions.");
    switch (fields.completion.kind) {
    case DayCheckupCompletion::Kind::partial:
        d.progress =
            tr("%1 of %2 filled in").arg(fields.completion.filled).arg(fields.completion.expected);
        d.buttonLabel = tr("Add missing info");
        break;
    // The one state without a progress text and the one that offers the skip; the constructor then
    // adds no progress row.
    case DayCheckupCompletion::Kind::untouched:
        d.buttonLabel = tr("Start");
        d.showsSkip = true;
        break;
    case DayCheckupCompletion::Kind::complete:
        d.progress = tr("All filled in");
        d.progressComplete = true;
        d.buttonLabel = tr("Update");
        break;
    }
    return d;
}

UpNextCheckupCard::UpNextCheckupCard(Fields fields, std::unique_ptr<SlotSkipButtonModel> skip,
                                     QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("UpNextCheckupCard"));
    setAccessibleName(tr("Up next: %1").arg(m_fields.slot.name));
    // Read from m_fields, because the parameter was moved from in the initializer list.
    const Display d = derive(m_fields);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new UpNextCardStyle(SlotAccent::blue, this);
    outer->addWidget(frame);
    QVBoxLayout* content = frame->content();
    content->addWidget(new UpNextEyebrow(
        {DaySlotType::checkup, m_fields.slot.usualTime, SlotAccent::blue}, frame));
    content->addWidget(PulseLabel::label(d.subtitle, PulseFont::regular14(),
                                         PulseColor::PulseInkSoft, frame, true));
    if (d.progress) {
        auto* line = new QWidget(frame);
        line->setObjectName(QStringLiteral("CheckupProgress"));
        line->setAccessibleName(*d.progress);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new ProgressMark(d.progressComplete, line));
        row->addWidget(PulseLabel::label(
            *d.progress, PulseFont::regular14(),
            d.progressComplete ? PulseColor::PulseGood : PulseColor::PulseWarn, line));
        row->addStretch(1);
        content->addWidget(line);
    }
    content->addSpacing(4);
    m_start = new StartButton(d.buttonLabel, frame);
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit startRequested();
    });
    content->addWidget(m_start);
    // Both are needed: the state must offer the skip and the caller must have passed a model.
    // Otherwise m_skip stays null, skipButton() returns null, and an unused model is destroyed
    // with the parameter.
    if (d.showsSkip && skip) {
        m_skip = new SlotSkipButton(std::move(skip), frame);
        content->addWidget(m_skip);
    }
    Appearance::current().followColorScheme(this);
}
