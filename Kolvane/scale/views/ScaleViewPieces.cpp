#include "scale/views/ScaleViewPieces.h"

#include "ui/PulseFont.h"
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
    update();
}

QSize ScaleSymbol::sizeHint() const {
    const int side = qCeil(TemplateImage::symbolBox(m_pointSize));
    return {side, side};
}

void ScaleSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TemplateImage::paint(painter, QStringLiteral(":/scale/%1.svg").arg(m_name), QRectF(rect()),
                         m_color.resolve());
}

CapsuleButton::CapsuleButton(const QString& text, ThemedColor textColor, ThemedColor fill,
                             QWidget* parent)
    : QAbstractButton(parent)
    , m_textColor(textColor)
    , m_fill(fill) {
    setText(text);
    setAccessibleName(text);
    setFont(PulseFont::heavy15());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 24};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, m_fill.resolve());
    painter.setPen(m_textColor.resolve());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// A focused capsule answers Return like a push button does; the sheets that
// hold it have no default button to take the key.
void CapsuleButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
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
    return layout() ? layout()->sizeHint() : QSize(0, 0);
}

QSize PlainRowButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void PlainRowButton::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
}

QDialog* presentScaleSheet(QWidget* content, QWidget* parent, const QSize& size) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(content->objectName() + QStringLiteral("Sheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(content->windowTitle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    dialog->resize(size);
    dialog->open();
    return dialog;
}
