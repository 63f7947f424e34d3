/*
 * Lays a screen's content out between two stretches and reports the size class of the window
 * around it. setFillsHeight moves the stretch between the outer spaces and the content. Resizes,
 * shows and parent changes lead to updateSizeClass, which emits a signal when the class differs
 * from the stored one. The static helpers build the header that email screens put at the top of
 * their content.
 */
#include "auth/views/SignInScreenColumn.h"

#include "ui/BoltAvatar.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

SignInScreenColumn::SignInScreenColumn(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content) {
    // The insets go on the content's own layout, so that layout must be set before the content is
    // handed over.
    if (QLayout* inner = content->layout())
        inner->setContentsMargins(sideInset, 0, sideInset, 0);
    m_funnel = FunnelColumnModifier::apply(content, maxWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    m_layout->addWidget(m_funnel);
    m_layout->addStretch(1);
    setFillsHeight(false);
    Appearance::current().followColorScheme(this);
}

void SignInScreenColumn::setFillsHeight(bool fills) {
    m_fillsHeight = fills;
    // Items 0 and 2 are the stretches and item 1 is the content. Centred, the factors are 1, 0, 1:
    // content 400 high in a column of 700 gets 150 above and below. Filling, they are 0, 1, 0.
    m_layout->setStretch(0, fills ? 0 : 1);
    m_layout->setStretch(1, fills ? 1 : 0);
    m_layout->setStretch(2, fills ? 0 : 1);
    m_funnel->setSizePolicy(QSizePolicy::Preferred,
                            fills ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    m_layout->invalidate();
}

void SignInScreenColumn::updateSizeClass() {
    const QWidget* host = window();
    // The window's width decides, not the column's, which may be narrower. A column that is itself
    // the window uses its own width.
    const UserInterfaceSizeClass sizeClass =
        FunnelColumnModifier::sizeClassForWidth(host && host != this ? host->width() : width());
    if (sizeClass == m_sizeClass)
        return;
    m_sizeClass = sizeClass;
    emit sizeClassChanged(sizeClass);
}

void SignInScreenColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSizeClass();
}

bool SignInScreenColumn::event(QEvent* event) {
    // A column can come into another window without being resized, so these events check the class
    // too.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        updateSizeClass();
    return QWidget::event(event);
}

void SignInScreenColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemedColor(PulseColor::PulseBg).resolve());
}

PulseLabel* SignInScreenColumn::centredLabel(const QString& text, const QFont& font,
                                             PulseColor color) {
    PulseLabel* label = PulseLabel::label(text, font, color, nullptr, true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

void SignInScreenColumn::addHeader(QBoxLayout* column, const QString& eyebrow,
                                   const QString& title) {
    // This changes the caller's layout for good: items added after the header also get no spacing
    // of their own.
    column->setSpacing(0);
    column->addSpacing(32);
    column->addWidget(new BoltAvatar({64, 34, true}), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* eyebrowLabel = new PulseLabel(eyebrow);
    PulseEyebrow{PulseColor::PulseBlue}.apply(eyebrowLabel);
    column->addWidget(eyebrowLabel, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    // A headline that wraps breaks into lines of even length, never leaving
    // one short word alone on its last line.
    PulseLabel* headline = centredLabel(title, PulseFont::heavy30(), PulseColor::PulseInk);
    headline->setObjectName(QStringLiteral("signInHeadline"));
    headline->setBalancedLines(true);
    column->addWidget(headline);
}
