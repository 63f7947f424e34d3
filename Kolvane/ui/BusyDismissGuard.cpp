/*
 * Filters the events of a sheet and of the window it sits in, and swallows closing and Escape
 * while the busy callback returns true. The callback is asked at each event, so the guard holds no
 * busy state of its own. Showing or reparenting the sheet makes it look up the window again.
 */
#include "ui/BusyDismissGuard.h"

#include "ui/SheetOverlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

BusyDismissGuard::BusyDismissGuard(QWidget* sheet, std::function<bool()> busy)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_busy(std::move(busy)) {
    sheet->installEventFilter(this);
}

BusyDismissGuard::~BusyDismissGuard() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void BusyDismissGuard::attach() {
    if (!m_sheet)
        return;
    QWidget* window = SheetOverlay::sheetOf(m_sheet);
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_sheet)
        window->installEventFilter(this);
}

bool BusyDismissGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_sheet &&
        (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        attach();
    if (watched != m_window || !m_busy || !m_busy())
        return false;
    switch (event->type()) {
    case QEvent::Close:
        // Returning true only stops delivery; ignoring the event is what tells Qt to keep the
        // window open.
        event->ignore();
        return true;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // An accepted ShortcutOverride makes Qt send the key as an ordinary KeyPress instead
            // of triggering a shortcut, and that KeyPress is swallowed here as well.
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}
