/*
 * Runs a pill button through the phases idle, sending and eaten, and cross-fades between their
 * looks. A tap enters sending and emits markRequested(); the owner reports through setFields(),
 * and settleIfDone() turns the end of the request into eaten, or into idle after a failure.
 * derive() maps the phase to a Display, which apply() pushes into the widget's state and
 * paintEvent() draws. easeFromCurrent() has to run before a phase change, because it keeps the
 * look that is about to be replaced.
 */
#include "day/views/MarkEatenButton.h"

#include "platform/Haptics.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/ToolCardSymbol.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr int verticalPadding = 10;
constexpr int spacing = 6;
constexpr qreal iconPoints = 13;

QFont labelFont() {
    return PulseFont::makeSystem(13, PulseFont::semibold);
}

} // namespace

// isDisabled matters in the idle phase alone. Sending and eaten leave enabled at its default of
// false, so the button takes no clicks there whatever the owner says.
MarkEatenButton::Display MarkEatenButton::derive(Phase phase, bool isDisabled) {
    Display d;
    switch (phase) {
    case Phase::idle:
        d.text = tr("Mark all as eaten");
        d.accessibleLabel = tr("Mark all planned items as eaten");
        d.textColor =
            isDisabled ? ThemedColor(PulseColor::PulseInkMute) : ThemedColor(PulseColor::PulseBg);
        d.capsule = ThemedColor(PulseColor::PulseGood, isDisabled ? 0.4 : 1.0);
        d.enabled = !isDisabled;
        break;
    case Phase::sending:
        d.text = tr("Marking as eaten\u2026");
        d.accessibleLabel = tr("Marking as eaten");
        d.textColor = ThemedColor(PulseColor::PulseBg, 0.85);
        d.capsule = ThemedColor(PulseColor::PulseGood, 0.55);
        d.spinner = true;
        break;
    case Phase::eaten:
        d.text = tr("Marked as eaten");
        d.accessibleLabel = tr("Marked as eaten");
        d.textColor = ThemedColor(PulseColor::PulseGood);
        d.capsule = ThemedColor(PulseColor::PulseGood, 0.22);
        d.checkmark = true;
        break;
    }
    return d;
}

MarkEatenButton::MarkEatenButton(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields))
    , m_spinner(new ActivitySpinner(PulseColor::PulseBg, 0.6, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Already eaten when first shown: straight to the eaten look.
    if (m_fields.forceEaten)
        m_phase = Phase::eaten;
    connect(this, &QAbstractButton::clicked, this, &MarkEatenButton::tapped);
    Appearance::current().followColorScheme(this);
    apply();
}

void MarkEatenButton::setFields(const Fields& fields) {
    // Both comparisons need the old fields, so they come before the assignment.
    const bool inFlightChanged = fields.inFlight != m_fields.inFlight;
    const bool forceEatenChanged = fields.forceEaten != m_fields.forceEaten;
    m_fields = fields;
    if (inFlightChanged)
        settleIfDone();
    // Comes after settling, so that items known to be eaten win over a request that failed in the
    // same update. The phase check avoids a second ease if settling already reached eaten.
    // Clearing forceEaten later does not bring the button back: no path leaves the eaten phase.
    if (forceEatenChanged && m_fields.forceEaten && m_phase != Phase::eaten) {
        easeFromCurrent(200);
        m_phase = Phase::eaten;
    }
    apply();
}

void MarkEatenButton::tapped() {
    if (m_phase != Phase::idle || m_fields.isDisabled)
        return;
    Haptics::impact(HapticImpactStyle::light);
    // Marks the request as started by this button. The flag and the phase must be set before the
    // signal, because the owner may call setFields() from its handler and settleIfDone() ignores a
    // button that is not armed and sending.
    m_armed = true;
    m_phase = Phase::sending;
    apply();
    emit markRequested();
    // An owner whose request never raised inFlight (it settled inside its
    // answer, or was never sent) would otherwise leave the button sending.
    settleIfDone();
}

// Does nothing while inFlight is true. tapped() calls this right after its signal, so an owner
// with a longer request has to raise inFlight inside its handler; otherwise the button settles at
// once.
void MarkEatenButton::settleIfDone() {
    if (!m_armed || m_phase != Phase::sending || m_fields.inFlight)
        return;
    // Without an errorAtSettle callback the request counts as successful.
    const bool failed = m_fields.errorAtSettle && m_fields.errorAtSettle();
    if (failed) {
        easeFromCurrent(180);
        // Back to idle, so the user can tap again.
        m_phase = Phase::idle;
        m_armed = false;
    } else {
        easeFromCurrent(200);
        m_phase = Phase::eaten;
    }
    apply();
}

void MarkEatenButton::apply() {
    const Display d = display();
    setEnabled(d.enabled);
    setText(d.text);
    setAccessibleName(d.accessibleLabel);
    m_spinner->setVisible(d.spinner);
    // The size hint depends on the text, which may just have changed.
    updateGeometry();
    // The spinner's place depends on the text width too, and a new text need not resize the
    // widget, so the handler is called directly. It has to follow setText() and does not use its
    // event, which is why null will do.
    resizeEvent(nullptr);
    update();
}

QSize MarkEatenButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Room for an icon is counted in every phase, even in idle, which shows none.
    const qreal icon = (iconPoints + 2);
    return QSize(qCeil(metrics.horizontalAdvance(text()) + icon + spacing + 32),
                 qCeil(metrics.height() + 2 * verticalPadding));
}

QSize MarkEatenButton::minimumSizeHint() const {
    // A width of zero lets a layout make the pill narrower than its text, while the height stays
    // fixed.
    return QSize(0, sizeHint().height());
}

void MarkEatenButton::resizeEvent(QResizeEvent*) {
    const QFontMetricsF metrics(labelFont());
    const QSize spinner = m_spinner->sizeHint();
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Must match the centring in paintDisplay(), which leaves a gap for the spinner but does not
    // draw it. With a width of 300, a text of 120 and a spinner of 16, left is (300 - 120 - 16 -
    // 6) / 2 = 79 and the text starts at 101.
    const qreal left = (width() - textWidth - spinner.width() - spacing) / 2;
    m_spinner->move(qRound(left), (height() - spinner.height()) / 2);
}

void MarkEatenButton::easeFromCurrent(int ms) {
    // An ease still running would go on writing m_ease and clear m_easedFrom at its own end. After
    // an animation has deleted itself the QPointer is null, and the delete does nothing.
    delete m_easing;
    // A hidden button, or one under reduced motion, takes the new look without a transition.
    if (!isVisible() || Appearance::current().reduceMotion()) {
        m_easedFrom.reset();
        m_ease = 1;
        return;
    }
    m_easedFrom = display();
    m_ease = 0;
    auto* easing = new QVariantAnimation(this);
    easing->setStartValue(0.0);
    easing->setEndValue(1.0);
    easing->setDuration(ms);
    easing->setEasingCurve(QEasingCurve::OutQuad);
    connect(easing, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_ease = value.toReal();
        update();
    });
    // Dropping the old look makes paintEvent() draw the current one alone at full opacity.
    connect(easing, &QVariantAnimation::finished, this, [this] {
        m_easedFrom.reset();
        m_ease = 1;
        update();
    });
    m_easing = easing;
    easing->start(QAbstractAnimation::DeleteWhenStopped);
}

void MarkEatenButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // While easing, the old look fades out under the new one.
    if (m_easedFrom && m_ease < 1)
        paintDisplay(painter, *m_easedFrom, 1);
    paintDisplay(painter, display(), m_easedFrom ? m_ease : 1);
}

void MarkEatenButton::paintDisplay(QPainter& painter, const Display& d, qreal opacity) {
    painter.setOpacity(opacity);
    painter.fillPath(capsule(QRectF(rect())), d.capsule.resolve());

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(d.text);
    const bool hasIcon = d.spinner || d.checkmark;
    const qreal icon = d.spinner ? m_spinner->sizeHint().width() : (iconPoints + 2);
    // Text and icon are centred as one block, and without an icon the text alone. With a width of
    // 300 and a text of 120, idle text starts at 90; the 15 px checkmark puts the block at 79.5
    // and the text at 100.5.
    const qreal total = textWidth + (hasIcon ? icon + spacing : 0);
    qreal x = (width() - total) / 2;
    if (d.checkmark) {
        const QRectF box(x, (height() - icon) / 2, icon, icon);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemedColor(PulseColor::PulseGood).resolve());
        painter.drawEllipse(box);
        ToolCardSymbol::paint(painter, ToolCardSymbol::Shape::checkmark, box.adjusted(3, 3, -3, -3),
                              ThemedColor(PulseColor::PulseBg).resolve());
    }
    if (hasIcon)
        x += icon + spacing;
    painter.setFont(font);
    painter.setPen(d.textColor.resolve());
    // The spare pixel keeps a rounded text width from clipping the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     d.text);
}
