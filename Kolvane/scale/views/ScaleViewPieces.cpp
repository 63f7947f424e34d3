/*
 * Supplies the shared building blocks of the scale screens: a tinted symbol, a row-shaped button
 * sized by its layout, and a helper that presents content as a sheet. The symbol and the row's
 * children let the mouse through, so a click lands on the widget beneath them.
 */
#include "scale/views/ScaleViewPieces.h"

#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ScaleSymbol::ScaleSymbol(const QString& name, qreal pointSize, ThemedColor color, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_pointSize(pointSize)
    , m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScaleSymbol::setSymbol(const QString& name, ThemedColor color) {
    m_name = name;
    m_color = color;
    // A repaint is enough here: the size hint depends on the point size alone, so the layout need
    // not run again.
    update();
}

QSize ScaleSymbol::sizeHint() const {
    // Rounded up so that a fractional box is not cut off: 16.2 gives a side of 17.
    const int side = qCeil(TemplateImage::symbolBox(m_pointSize));
    return {side, side};
}

void ScaleSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TemplateImage::paint(painter, QStringLiteral(":/scale/%1.svg").arg(m_name), QRectF(rect()),
                         m_color.resolve());
}

PlainRowButton::PlainRowButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlainRowButton::passClicks(QWidget* child) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text role; it keeps
    // its own colour.
    child->setForegroundRole(QPalette::WindowText);
}

QSize PlainRowButton::sizeHint() const {
    // With no layout set, the row asks for no room at all.
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize PlainRowButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void PlainRowButton::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
}

// Name and title are read once, here, so `content` needs both set beforehand: an object name of
// "Pairing" makes "PairingSheet", an empty one just "Sheet".
QDialog* presentScaleSheet(QWidget* content, QWidget* parent, const QSize& size) {
    // Inside the window's sheets where it has them (a sheet opened from a
    // sheet stacks over it), else a window-modal dialog.
    QDialog* dialog = SheetOverlay::present(content, parent,
                                            content->objectName() + QStringLiteral("Sheet"), size);
    dialog->setWindowTitle(content->windowTitle());
    return dialog;
}
