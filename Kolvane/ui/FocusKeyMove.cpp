#include "ui/FocusKeyMove.h"

#include <QKeyEvent>
#include <QTimer>

namespace {

bool movesFocus(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace

void FocusKeyMove::note(QObject* owner, const QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        m_active = false;
    } else if (event->type() == QEvent::KeyPress &&
               movesFocus(static_cast<const QKeyEvent*>(event)) && !m_active) {
        m_active = true;
        // The focus moves while the press is handled; whatever comes after
        // it is no longer the key's doing.
        QTimer::singleShot(0, owner, [this] { m_active = false; });
    }
}
