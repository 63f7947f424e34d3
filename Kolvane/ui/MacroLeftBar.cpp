#include "ui/MacroLeftBar.h"

#include "platform/WindowCoverage.h"
#include "ui/CachedGlowEffect.h"
#include "ui/MotionEnd.h"
#include "ui/PulseFont.h"
#include "ui/TextCapitalization.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kSpacing = 3;
constexpr qreal kBarHeight = 3;
constexpr int kBarAnimationMs = 300;
constexpr int kGlowHalfPeriodMs = 900;
// A slow fade reads as smooth at 30 frames a second; more only costs wake-ups.
constexpr int kGlowFrameMs = 33;
// Strengths closer than this draw the same pixels, so a frame that moves the
// pulse by less is not drawn.
constexpr double kGlowStep = 1.0 / 128;
// While the bar cannot be seen the pulse only looks, this often, whether it
// can again: a window brought back from the task bar or uncovered is not
// always drawn again.
constexpr int kGlowWatchMs = 500;
// Text may shrink to this share of its size before the row stops fitting.
constexpr qreal kMinimumTextScale = 0.8;

QString grams(int value) {
    return QString::number(value) + QLatin1Char('g');
}

} // namespace

MacroLeftBar::Display MacroLeftBar::derive(const Fields& fields, bool reduceMotion) {
    const int remaining = fields.targetG - fields.valueG;
    const int shown = std::abs(remaining);
    const bool hasTarget = fields.targetG >= 1;

    Display display;
    display.wellOver = hasTarget && fields.valueG - fields.targetG >= 6;
    display.glowPulses = display.wellOver && !reduceMotion;
    display.labelText = QLocale().toUpper(fields.label);

    display.amountText = grams(shown);
    if (display.wellOver)
        display.amountColor = PulseColor::PulseBad;
    else if (remaining >= 0)
        display.amountColor = PulseColor::PulseInk;
    else
        display.amountColor = PulseColor::PulseInkSoft;
    if (remaining >= 0 && hasTarget)
        display.targetText = QLatin1Char('/') + grams(fields.targetG);
    display.wordText = remaining >= 0 ? QCoreApplication::translate("MacroLeftBar", "left")
                                      : QCoreApplication::translate("MacroLeftBar", "over");
    display.wordColor = display.wellOver ? ThemedColor(PulseColor::PulseBad)
                                         : ThemedColor(PulseColor::PulseInkMute);

    if (hasTarget) {
        display.valueFraction = std::clamp(double(fields.valueG) / fields.targetG, 0.0, 1.0);
        const double projected = std::clamp(
            double(std::max(fields.projectedG, fields.valueG)) / fields.targetG, 0.0, 1.0);
        if (projected > display.valueFraction)
            display.projectedFraction = projected;
    }
    display.trackFill = PulseColor::PulseSurface2;
    display.valueFill = display.wellOver ? ThemedColor(PulseColor::PulseBad) : fields.color;
    display.projectedFill = fields.color.opacity(0.5);

    // Read out as plain text: "Protein. 30 grams left of 150."
    QString label = capitalizedWords(fields.label) + QStringLiteral(". ");
    if (remaining >= 0)
        label += QStringLiteral("%1 grams left of %2.").arg(remaining).arg(fields.targetG);
    else
        label += QStringLiteral("%1 grams over target.").arg(shown);
    display.accessibleLabel = label;
    return display;
}

InlineRow MacroLeftBar::Display::numberRow() const {
    InlineRow row;
    row.spacing = 2;
    row.runs.append(InlineRun::makeText(amountText, PulseFont::monoBold12(), amountColor));
    if (targetText)
        row.runs.append(
            InlineRun::makeText(*targetText, PulseFont::monoBold10(), PulseColor::PulseInkMute));
    row.runs.append(InlineRun::makeText(wordText, PulseFont::monoBold10(), wordColor));
    return row;
}

ShadowStyle MacroLeftBar::Display::glow(double strength) const {
    if (!glowPulses)
        return {};
    return ShadowStyle{ThemedColor(PulseColor::PulseBad, 0.6 * strength), 10 * strength, {}};
}

MacroLeftBar::MacroLeftBar(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_valueAnimation(new QVariantAnimation(this))
    , m_projectedAnimation(new QVariantAnimation(this))
    , m_pulseTimer(new QTimer(this)) {
    AccessibleElement::installFactory();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    for (QVariantAnimation* animation : {m_valueAnimation, m_projectedAnimation}) {
        animation->setDuration(kBarAnimationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(m_valueAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_drawnValue = v.toDouble();
        lookChanged();
    });
    connect(m_projectedAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                m_drawnProjected = v.toDouble();
                lookChanged();
            });
    // A fraction of the bar's width.
    for (QVariantAnimation* animation : {m_valueAnimation, m_projectedAnimation})
        MotionEnd::endWhenFinal(animation, [this] { return double(width()); });

    // Glow: up over 0.9 s, back down over 0.9 s, for as long as the bar can
    // be seen. Each frame only fades a cached glow image.
    connect(m_pulseTimer, &QTimer::timeout, this, &MacroLeftBar::pulseFrame);

    connect(&Appearance::current(), &Appearance::reduceMotionChanged, this,
            [this] { refresh(false); });
    Appearance::current().followColorScheme(this, [this] {
        lookChanged();
        updateGlow();
    });
    refresh(false);
}

MacroLeftBar::~MacroLeftBar() = default;

MacroLeftBar::Display MacroLeftBar::display() const {
    return derive(m_fields, Appearance::current().reduceMotion());
}

void MacroLeftBar::setFields(const Fields& fields) {
    m_fields = fields;
    refresh(isVisible());
}

bool MacroLeftBar::isGlowAnimating() const {
    return m_pulseTimer->isActive() && !m_pulsePaused;
}

double MacroLeftBar::glowStrengthAt(qint64 elapsedMs) {
    const qint64 phase = elapsedMs % (2 * kGlowHalfPeriodMs);
    const double progress = phase < kGlowHalfPeriodMs
                                ? double(phase) / kGlowHalfPeriodMs
                                : double(2 * kGlowHalfPeriodMs - phase) / kGlowHalfPeriodMs;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(progress);
}

bool MacroLeftBar::canBeSeen() const {
    if (!isVisible())
        return false;
    const QWidget* top = window();
    if (top->isMinimized())
        return false;
    // A window kept off the screen on purpose is drawn for a picture. A
    // window wholly covered by others stays exposed to the toolkit; it rests
    // only where the display reports it covered, since the windows' places
    // are no guide (a window above may be translucent or not drawn at all).
    if (const QWindow* handle = top->windowHandle();
        handle && ((!handle->isExposed() && !top->testAttribute(Qt::WA_DontShowOnScreen)) ||
                   WindowCoverage::isFullyCovered(handle)))
        return false;
    // Scrolled out of its viewport, or under an opaque sibling.
    return !visibleRegion().isEmpty();
}

void MacroLeftBar::pulseFrame() {
    if (!canBeSeen()) {
        // Nothing to draw for: only look now and then whether it can be seen.
        if (!m_pulsePaused) {
            m_pulsePaused = true;
            m_pulseTimer->setInterval(kGlowWatchMs);
        }
        return;
    }
    if (m_pulsePaused) {
        m_pulsePaused = false;
        m_pulseTimer->setInterval(kGlowFrameMs);
    }
    setGlowStrength(glowStrengthAt(m_pulseClock.elapsed()));
}

void MacroLeftBar::lookChanged() {
    m_drawing = QPixmap();
    if (m_glowEffect)
        m_glowEffect->invalidateGlow();
    update();
}

void MacroLeftBar::refresh(bool animated) {
    const Display shown = display();
    setAccessibleName(shown.accessibleLabel);

    const double projected = shown.projectedFraction.value_or(shown.valueFraction);
    auto move = [animated](QVariantAnimation* animation, double& drawn, double target) {
        if (animation->state() == QAbstractAnimation::Running)
            animation->stop();
        if (!animated || std::abs(drawn - target) < 1e-9) {
            drawn = target;
            return;
        }
        animation->setStartValue(drawn);
        animation->setEndValue(target);
        animation->start();
    };
    move(m_valueAnimation, m_drawnValue, shown.valueFraction);
    move(m_projectedAnimation, m_drawnProjected, projected);

    updateGlow();
    updateGeometry();
    lookChanged();
}

void MacroLeftBar::updateGlow() {
    const Display shown = display();
    const bool pulse = shown.glowPulses && m_glowOn && isVisible();
    if (pulse && !isGlowAnimating()) {
        if (!m_pulseClock.isValid())
            m_pulseClock.start();
        m_pulsePaused = false;
        m_pulseTimer->start(kGlowFrameMs);
    }
    if (!pulse && m_pulseTimer->isActive()) {
        m_pulseTimer->stop();
        m_pulsePaused = false;
    }
    if (!shown.glowPulses) {
        m_glowStrength = 0;
        m_pulseClock.invalidate();
        if (m_glowEffect)
            m_glowEffect->setEnabled(false);
        return;
    }
    if (!m_glowEffect) {
        m_glowEffect = new CachedGlowEffect(this);
        setGraphicsEffect(m_glowEffect);
    }
    // The full glow once; the pulse fades it. The reach matches a drop
    // shadow's soft edge of the style's radius.
    const ShadowStyle full = shown.glow(1);
    m_glowEffect->setEnabled(true);
    m_glowEffect->invalidateGlow();
    m_glowEffect->setGlow(full.color.resolve(), full.radius * 2);
    m_glowEffect->setStrength(std::round(m_glowStrength / kGlowStep) * kGlowStep);
}

void MacroLeftBar::setGlowStrength(double strength) {
    m_glowStrength = strength;
    if (m_glowEffect)
        m_glowEffect->setStrength(std::round(strength / kGlowStep) * kGlowStep);
}

void MacroLeftBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_glowOn = true;
    updateGlow();
}

void MacroLeftBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateGlow();
}

QFont MacroLeftBar::labelFont() {
    QFont font = PulseFont::monoBold9();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    return font;
}

QSize MacroLeftBar::sizeHint() const {
    const Display shown = display();
    const InlineRow row = shown.numberRow();
    const QFontMetricsF label(labelFont());
    const qreal width = std::max(row.naturalWidth(), label.horizontalAdvance(shown.labelText));
    const qreal height = label.height() + kSpacing + row.height() + kSpacing + kBarHeight;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize MacroLeftBar::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {int(std::ceil(hint.width() * kMinimumTextScale)), hint.height()};
}

void MacroLeftBar::paintEvent(QPaintEvent*) {
    if (m_pulsePaused) {
        // Drawn again (scrolled back, uncovered): the pulse goes on at once.
        m_pulsePaused = false;
        m_pulseTimer->start(kGlowFrameMs);
    }
    // Drawn once for its look; the pulse's frames, and a glow next to it
    // that reaches over it, only lay the drawing down again.
    const qreal ratio = devicePixelRatioF();
    if (m_drawing.isNull() || m_drawing.devicePixelRatio() != ratio ||
        m_drawing.deviceIndependentSize() != QSizeF(size())) {
        m_drawing = QPixmap((QSizeF(size()) * ratio).toSize());
        m_drawing.setDevicePixelRatio(ratio);
        m_drawing.fill(Qt::transparent);
        QPainter drawing(&m_drawing);
        paintBar(drawing);
        ++m_drawings;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawing);
}

void MacroLeftBar::paintBar(QPainter& painter) const {
    const Display shown = display();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal width = this->width();

    const QFont font = labelFont();
    const QFontMetricsF label(font);
    painter.setFont(font);
    painter.setPen(ThemedColor(PulseColor::PulseInkMute).resolve());
    painter.drawText(QPointF(0, label.ascent()),
                     label.elidedText(shown.labelText, Qt::ElideRight, width));
    qreal y = label.height() + kSpacing;

    // One line: shrink the numbers (down to 80 %) rather than wrap them.
    const InlineRow row = shown.numberRow();
    const qreal scale =
        std::clamp(width / std::max<qreal>(row.naturalWidth(), 1), kMinimumTextScale, 1.0);
    painter.save();
    painter.translate(0, y + row.height() * (1 - scale));
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, width / scale, row.height()));
    row.paint(painter, QRectF(0, 0, row.naturalWidth(), row.height()));
    painter.restore();
    y += row.height() + kSpacing;

    // The bar: track, projected part, eaten part; capsules from the leading edge.
    auto capsule = [&](qreal fraction, const QColor& color) {
        const qreal w = width * std::clamp(fraction, 0.0, 1.0);
        if (w <= 0)
            return;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, y, w, kBarHeight), kBarHeight / 2, kBarHeight / 2);
        painter.fillPath(path, color);
    };
    capsule(1.0, shown.trackFill.resolve());
    if (shown.projectedFraction || m_drawnProjected > m_drawnValue)
        capsule(m_drawnProjected, shown.projectedFill.resolve());
    capsule(m_drawnValue, shown.valueFill.resolve());
}
