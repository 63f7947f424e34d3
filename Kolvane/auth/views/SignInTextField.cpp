/*
 * Draws the rounded surface and border itself, then lets QLineEdit draw text, cursor and selection
 * on top. That works because the frame is off and the palette's base is transparent. The palette
 * holds resolved colors, so applyColors runs again through the color scheme callback, while
 * paintEvent resolves its own colors on each paint.
 */
#include "auth/views/SignInTextField.h"

#include "ui/PulseFont.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

SignInTextField::SignInTextField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setFont(PulseFont::regular17());
    setTextMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The border already shows the focus, so the native macOS ring is turned off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColors();
    Appearance::current().followColorScheme(this, [this] { applyColors(); });
}

void SignInTextField::applyColors() {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, ThemedColor(PulseColor::PulseInk).resolve());
    // Must follow the line that sets Text for every color group, which would otherwise overwrite
    // this disabled color.
    colors.setColor(QPalette::Disabled, QPalette::Text,
                    ThemedColor(PulseColor::PulseInk, 0.5).resolve());
    colors.setColor(QPalette::PlaceholderText, ThemedColor(PulseColor::PulseInkQuiet).resolve());
    colors.setColor(QPalette::Highlight, ThemedColor(PulseColor::PulseBlue, 0.3).resolve());
    colors.setColor(QPalette::HighlightedText, ThemedColor(PulseColor::PulseInk).resolve());
    setPalette(colors);
}

QSize SignInTextField::sizeHint() const {
    const QFontMetrics metrics(font());
    // With a font height of 20 this gives 20 + 28 + 4 = 52.
    return {240, metrics.height() + 2 * verticalInset + 4};
}

QSize SignInTextField::minimumSizeHint() const {
    return {2 * horizontalInset + 40, sizeHint().height()};
}

void SignInTextField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void SignInTextField::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QLineEdit opens its own, as a widget can have only
        // one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1-point pen is centred on its path, so the half-point inset keeps the whole stroke
        // inside the widget: at the left edge it covers 0 to 1.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, cornerRadius, cornerRadius);
        painter.fillPath(path, ThemedColor(PulseColor::PulseSurface).resolve());
        painter.setPen(QPen(borderColor(hasFocus()).resolve(), 1));
        painter.drawPath(path);
    }
    QLineEdit::paintEvent(event);
}
