/*
 * Hosts a widget in a column that is narrowed and centred when the window is wide enough.
 * FunnelColumn builds a fresh modifier from the current window width whenever it measures or
 * places, so no size class is stored that could go stale. Its own resizes, layout requests from
 * the content and resizes of the watched window all end in placeContent().
 */
#include "ui/FunnelColumnModifier.h"

#include <QEvent>

#include <algorithm>

UserInterfaceSizeClass FunnelColumnModifier::sizeClassForWidth(int windowWidth) {
    return windowWidth < compactWidthLimit ? UserInterfaceSizeClass::compact
                                           : UserInterfaceSizeClass::regular;
}

QRect FunnelColumnModifier::frame(const QRect& available) const {
    if (horizontalSizeClass != UserInterfaceSizeClass::regular)
        return available;
    const int width = std::min(available.width(), int(maxWidth));
    // With 1000 available and a maxWidth of 420, the column starts 290 from the left. Space
    // narrower than maxWidth is used whole.
    return {available.x() + (available.width() - width) / 2, available.y(), width,
            available.height()};
}

QWidget* FunnelColumnModifier::apply(QWidget* content, qreal maxWidth, QWidget* parent) {
    return new FunnelColumn(content, maxWidth, parent);
}

FunnelColumn::FunnelColumn(QWidget* content, qreal maxWidth, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_maxWidth(maxWidth) {
    content->setParent(this);
    setSizePolicy(content->sizePolicy());
}

FunnelColumnModifier FunnelColumn::modifier() const {
    const QWidget* host = window();
    std::optional<UserInterfaceSizeClass> sizeClass;
    // A column that is itself the top-level window has no host to ask, so its own width decides.
    if (host && host != this)
        sizeClass = FunnelColumnModifier::sizeClassForWidth(host->width());
    else
        sizeClass = FunnelColumnModifier::sizeClassForWidth(width());
    return {sizeClass, m_maxWidth};
}

QSize FunnelColumn::sizeHint() const {
    return m_content->sizeHint();
}

QSize FunnelColumn::minimumSizeHint() const {
    return m_content->minimumSizeHint();
}

bool FunnelColumn::hasHeightForWidth() const {
    return m_content->hasHeightForWidth();
}

int FunnelColumn::heightForWidth(int width) const {
    // The content is measured at the width it will really get: offered 1000 in a regular window
    // with a maxWidth of 420, it is asked for its height at 420.
    return m_content->heightForWidth(modifier().frame(QRect(0, 0, width, 0)).width());
}

void FunnelColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

bool FunnelColumn::event(QEvent* event) {
    // The content sits in no layout of ours: when it grows or shrinks (an
    // error shown under a field), the layout around us is told, or it keeps
    // the old height and squeezes the content into it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    // The size class is the window's: follow the window we are shown in.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        QWidget* host = window();
        if (host != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            // When the column is its own window, resizeEvent() already covers it and no filter is
            // needed.
            m_watchedWindow = host != this ? host : nullptr;
            if (m_watchedWindow)
                m_watchedWindow->installEventFilter(this);
        }
        placeContent();
    }
    return QWidget::event(event);
}

bool FunnelColumn::eventFilter(QObject* watched, QEvent* event) {
    // The window can cross the compact limit while the column's own size stays the same, so
    // resizeEvent() alone would miss the change.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        placeContent();
    return QWidget::eventFilter(watched, event);
}

void FunnelColumn::placeContent() {
    m_content->setGeometry(modifier().frame(rect()));
}
