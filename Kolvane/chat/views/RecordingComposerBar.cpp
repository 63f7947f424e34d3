/*
 * Lays out the recording controls and keeps them in line with the fields it was last given. Each
 * setFields stores the new values and runs refresh, which gets the texts, visibility and level
 * from the static derive and writes them to the child widgets. The pulse is the one thing that
 * moves by itself: its animation writes m_dotOpacity, which the dot reads through a reference when
 * it paints. Presses leave as signals and change nothing here, so the bar keeps its look until new
 * fields arrive.
 */
#include "chat/views/RecordingComposerBar.h"

#include "platform/Haptics.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "voice/views/RecordingTime.h"
#include "voice/views/VoiceLevelBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The cancel control: an "xmark" on a filled circle.
class CancelCircle : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // The pen is set after the circle, which was drawn without an outline. In the 36 px button
        // the strokes run from 13 to 23 on both axes.
        painter.setPen(
            QPen(PulsePalette::color(PulseColor::PulseInkSoft), 2.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        painter.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
    }
};

// The stop control: a white square on a red rounded square.
class StopSquare : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseBad));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setBrush(Qt::white);
        const QPointF c = QRectF(rect()).center();
        // Centred by hand: in the 36 px button the centre is 18, so the white square spans 12 to
        // 24.
        painter.drawRoundedRect(QRectF(c.x() - 6, c.y() - 6, 12, 12), 4, 4);
    }
};

// The pulsing dot. It keeps a reference to an opacity owned elsewhere and notices no change by
// itself: whoever writes the value must also call update() on the dot. The variable has to outlive
// it, so a temporary must not be passed.
class Dot : public QWidget {
public:
    explicit Dot(const qreal& opacity, QWidget* parent)
        : QWidget(parent)
        , m_opacity(opacity) {
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = PulsePalette::color(PulseColor::PulseBad);
        color.setAlphaF(m_opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    const qreal& m_opacity;
};

} // namespace

// Recording at 65400 ms gives "65 seconds" as the spoken value, with the pulse on and the level
// passed through. Paused keeps the time and the stop button but stills the dot and shows level 0.
// Transcribing drops the spoken value and swaps the stop button for the spinner.
RecordingComposerBar::Display RecordingComposerBar::derive(const Fields& fields) {
    Display d;
    const bool transcribing = fields.phase == BarPhase::transcribing;
    d.status = transcribing ? tr("Transcribing\u2026") : recordingTimeText(fields.elapsedMs);
    // Whole seconds, cut rather than rounded, and never below 0: 1999 ms gives 1 and -1500 ms
    // gives 0.
    d.statusValue = transcribing
                        ? QString()
                        : tr("%1 seconds").arg(std::max<qint64>(0, fields.elapsedMs / 1000));
    d.cancelName = transcribing ? tr("Cancel transcribing") : tr("Cancel recording");
    d.showsStop = !transcribing;
    d.pulses = fields.phase == BarPhase::recording;
    d.level = fields.phase == BarPhase::recording ? fields.level : 0.0f;
    return d;
}

// The dot is created before m_dotOpacity gets its initial 0.4, since members are set up in the
// order of their declaration. That works because Dot's constructor binds the reference without
// reading the value.
RecordingComposerBar::RecordingComposerBar(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_cancel(new CancelCircle(this))
    , m_dot(new Dot(m_dotOpacity, this))
    , m_status(new QLabel(this))
    , m_levelBar(new VoiceLevelBar(PulsePalette::color(PulseColor::PulseBlue), 8, this))
    , m_stop(new StopSquare(this))
    , m_spinner(new ActivitySpinner(PulseColor::PulseInk, 1.4, this))
    , m_pulse(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4 + 8, 6, 4 + 8, 6);
    row->setSpacing(12);

    m_cancel->setFixedSize(36, 36);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        Haptics::notification(HapticNotificationType::warning);
        emit cancelRequested();
    });
    row->addWidget(m_cancel);

    auto* centre = new QVBoxLayout();
    centre->setSpacing(4);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(m_dot);
    QFont timeFont = PulseFont::makeSystem(13, QFont::Medium);
    // In a monospaced font the digits share one width, so the time does not shift about as it
    // counts.
    timeFont.setFamily(QStringLiteral("monospace"));
    timeFont.setStyleHint(QFont::Monospace);
    m_status->setFont(timeFont);
    line->addWidget(m_status, 1);
    centre->addStretch(1);
    centre->addLayout(line);
    centre->addWidget(m_levelBar);
    centre->addStretch(1);
    auto* centreBox = new QWidget(this);
    centreBox->setLayout(centre);
    centreBox->setMinimumHeight(44);
    row->addWidget(centreBox, 1);

    m_stop->setFixedSize(36, 36);
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setAccessibleName(tr("Stop recording"));
    m_stop->setToolTip(tr("Stop recording"));
    connect(m_stop, &QToolButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit stopRequested();
    });
    m_spinner->setAccessibleName(tr("Transcribing"));
    // Same size as the stop button. refresh shows just one of the two, so the swap leaves the rest
    // of the row in place.
    m_spinner->setFixedSize(36, 36);
    row->addWidget(m_stop);
    row->addWidget(m_spinner);

    // The dot breathes between 0.4 and 1 each second while recording.
    m_pulse->setStartValue(0.0);
    // The value climbs evenly from 0 to 2 in two seconds, and the handler below folds it into one
    // rise and one fall. A loop count of -1 repeats this until stop() is called.
    m_pulse->setEndValue(2.0);
    m_pulse->setDuration(2000);
    m_pulse->setLoopCount(-1);
    // At 0.5 the opacity is 0.7, at 1 it peaks at 1.0, at 1.5 it is back to 0.7 and at 2 it is
    // 0.4. That equals the value at 0, so the loop restarts without a visible jump.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        const qreal eased = t <= 1 ? t : 2 - t;
        m_dotOpacity = 0.4 + 0.6 * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(eased);
        m_dot->update();
    });

    Appearance::current().followColorScheme(this, [this] { refresh(); });
    // Runs before the first show, while m_pulseOn is still false, so it fills in the texts and
    // colours but does not start the animation.
    refresh();
}

void RecordingComposerBar::setFields(Fields fields) {
    m_fields = std::move(fields);
    refresh();
}

void RecordingComposerBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The pulse waits for the first show. The flag is not reset when the bar hides, so later shows
    // skip this refresh.
    if (!m_pulseOn) {
        m_pulseOn = true;
        refresh();
    }
}

void RecordingComposerBar::refresh() {
    const Display d = derive(m_fields);
    m_cancel->setAccessibleName(d.cancelName);
    m_cancel->setToolTip(d.cancelName);
    m_status->setText(d.status);
    m_status->setAccessibleName(d.status);
    m_status->setAccessibleDescription(d.statusValue);
    QPalette palette = m_status->palette();
    palette.setColor(
        QPalette::WindowText,
        PulsePalette::color(d.showsStop ? PulseColor::PulseInk : PulseColor::PulseInkSoft));
    // The label's palette and the level bar's tint hold resolved colours, so they are set again on
    // each run; that is also how a new colour scheme reaches them.
    m_status->setPalette(palette);
    m_levelBar->setTint(PulsePalette::color(PulseColor::PulseBlue));
    m_levelBar->setLevel(d.level);
    m_stop->setVisible(d.showsStop);
    m_spinner->setVisible(!d.showsStop);

    const bool animate = d.pulses && m_pulseOn && !Appearance::current().reduceMotion();
    if (animate) {
        // Fields can change many times during a recording. Leaving a running animation alone keeps
        // the dot's rhythm through those updates.
        if (m_pulse->state() != QAbstractAnimation::Running)
            m_pulse->start();
    } else {
        m_pulse->stop();
        // Set after stop(), so no further tick overwrites it. A recording that may not animate
        // because of reduced motion gets a steady, full dot; a paused, transcribing or not yet
        // shown bar gets a faint one at 0.4.
        m_dotOpacity = d.pulses && m_pulseOn ? 1.0 : 0.4;
    }
    m_dot->update();
    update();
}
