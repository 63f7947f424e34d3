/*
 * Shows the state and time of a recording in a capsule with a stop button. `derive()` turns the
 * fields into what is shown, and measuring, painting and `refresh()` all go through it.
 * `refresh()` is where the pulse starts and stops; it runs at construction, at the first showing
 * and after each `setFields()`. `m_pulseOn` says whether a pulse is wanted, while the derived dot
 * and the reduced motion setting decide whether it really runs.
 */
#include "voice/views/RecordingIndicatorPill.h"

#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "voice/views/RecordingTime.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

QFont statusFont() {
    return PulseFont::makeSystem(14, QFont::Black);
}

// Digits of equal width keep the text from shifting as the time counts.
QFont timeFont() {
    QFont font = PulseFont::makeSystem(13, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

} // namespace

// `other` reads "Recording" in the `PulseBad` colour, with neither dot nor pause symbol. The
// spoken seconds are whole and never negative: 65999 ms gives 65.
RecordingIndicatorPill::Display RecordingIndicatorPill::derive(const Fields& fields) {
    Display d;
    const bool paused = fields.state == State::paused;
    d.status = paused ? tr("Paused — click to resume") : tr("Recording");
    d.time = recordingTimeText(fields.elapsedMs);
    d.showsDot = fields.state == State::recording;
    d.showsPause = paused;
    d.warnCapsule = paused;
    d.accessibleName = paused ? QStringLiteral("Recording paused. Click to resume.")
                              : QStringLiteral("Recording in progress, %1 seconds. Click to "
                                               "return to recording. Use stop button to end.")
                                    .arg(std::max<qint64>(0, fields.elapsedMs / 1000));
    return d;
}

RecordingIndicatorPill::RecordingIndicatorPill(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_stop(new QToolButton(this))
    , m_pulse(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_stop->setAutoRaise(true);
    m_stop->setAccessibleName(tr("Stop recording"));
    m_stop->setToolTip(tr("Stop recording"));
    m_stop->setFixedSize(26, 26);
    m_stop->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                         "color: white; font: 600 16px; }"));
    m_stop->setText(QStringLiteral("\u2715"));
    connect(m_stop, &QToolButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::medium);
        emit stopRequested();
    });
    // The dot breathes between 0.4 and 1 once a second while recording.
    m_pulse->setStartValue(0.4);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1000);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Back and forth: the loop's second half runs the way back.
        const qreal t = value.toReal();
        const bool back = (m_pulse->currentLoop() % 2) == 1;
        // On the way back the value still runs from 0.4 to 1, so 1.4 less the value runs from 1 to
        // 0.4 and meets the next loop without a jump.
        m_dotOpacity = back ? 1.4 - t : t;
        update();
    });
    // Sets the accessible name before the first showing; the pulse does not start yet, as
    // `m_pulseOn` is still false.
    refresh();
}

QSize RecordingIndicatorPill::sizeHint() const {
    const Display d = derive(m_fields);
    const int text = QFontMetrics(statusFont()).horizontalAdvance(d.status) +
                     QFontMetrics(timeFont()).horizontalAdvance(d.time);
    // Padding 12, symbol 10, gap 8, the two texts with 8 between them, 16 before the button, the
    // button's 26 and padding 12: 92 plus the texts.
    return {12 + 10 + 8 + text + 8 + 8 + 8 + 26 + 12, 42};
}

void RecordingIndicatorPill::setFields(Fields fields) {
    // Kept before the fields are replaced, because only a real change of state may touch
    // `m_pulseOn`; a new elapsed time alone leaves it as it is.
    const State before = m_fields.state;
    m_fields = std::move(fields);
    // A change of state after the first showing decides whether the dot pulses.
    if (m_shownOnce && before != m_fields.state)
        m_pulseOn = m_fields.state == State::recording;
    refresh();
    updateGeometry();
}

void RecordingIndicatorPill::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Set whatever the state is. If the pill first appears paused, nothing animates, since
        // `refresh()` also asks for the dot.
        m_pulseOn = true;
        refresh();
    }
}

void RecordingIndicatorPill::refresh() {
    const Display d = derive(m_fields);
    setAccessibleName(d.accessibleName);
    // Read again at each refresh, so a changed reduced motion setting takes effect with the next
    // new fields.
    const bool animate = m_pulseOn && d.showsDot && !Appearance::current().reduceMotion();
    if (animate && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    else if (!animate) {
        m_pulse->stop();
        // The resting strength: full when a pulse is wanted but cannot run, as with reduced
        // motion, and 0.4 before the first showing.
        m_dotOpacity = m_pulseOn ? 1.0 : 0.4;
    }
    update();
}

void RecordingIndicatorPill::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the 26 and 12 that `sizeHint()` keeps on the right. At a height of 42 the button sits 8
    // from the top.
    m_stop->move(width() - 12 - m_stop->width(), (height() - m_stop->height()) / 2);
}

void RecordingIndicatorPill::paintEvent(QPaintEvent*) {
    const Display d = derive(m_fields);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the smoothed edge is not cut off at the widget's border.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        PulsePalette::color(d.warnCapsule ? PulseColor::PulseWarn : PulseColor::PulseBad));
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    qreal x = 12;
    const qreal mid = r.center().y();
    if (d.showsDot) {
        QColor dot(Qt::white);
        dot.setAlphaF(m_dotOpacity);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x + 1, mid - 4, 8, 8));
        x += 10 + 8;
    } else if (d.showsPause) {
        painter.setBrush(Qt::white);
        // The two bars together span 8, from 1 to 9, just as the dot does, so the text starts at
        // the same place in both states.
        painter.drawRoundedRect(QRectF(x + 1, mid - 5, 3, 10), 1, 1);
        painter.drawRoundedRect(QRectF(x + 6, mid - 5, 3, 10), 1, 1);
        x += 10 + 8;
    }
    painter.setPen(Qt::white);
    painter.setFont(statusFont());
    const int statusWidth = QFontMetrics(statusFont()).horizontalAdvance(d.status);
    painter.drawText(QRectF(x, 0, statusWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     d.status);
    // Without a symbol `x` is still 12 before the status, and both texts move 18 to the left.
    x += statusWidth + 8;
    QColor soft(Qt::white);
    soft.setAlphaF(0.85);
    painter.setPen(soft);
    painter.setFont(timeFont());
    // Ends 8 before the stop button. At the hinted width with a symbol, that leaves the time 8
    // more than it measures.
    painter.drawText(QRectF(x, 0, width() - x - 12 - 26 - 8, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, d.time);
}

void RecordingIndicatorPill::mousePressEvent(QMouseEvent* event) {
    // Accepted so that the press does not go on to the parent.
    event->accept();
}

void RecordingIndicatorPill::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks on the stop button do not come here: it is a child widget and handles them itself, so
    // they emit `stopRequested()` without `tapped()`.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    Haptics::impact(HapticImpactStyle::light);
    emit tapped();
}
