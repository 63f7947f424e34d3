#pragma once

#include "ui/FocusKeyMove.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// Shows where the keyboard is: while a control has focus that came from the
// keyboard (Tab, Shift+Tab, an arrow key, a shortcut), a ring in the app's
// palette is drawn around it, whatever the control paints itself. Focus from
// a click shows no ring, as on the desktop, and neither does focus the window
// moved on its own because the control that had it went away. The ring is
// drawn only where the control shows: never over a layer above it (an open
// drawer, a sheet). Install it once on the application.
class FocusRingOverlay : public QObject {
    Q_OBJECT

public:
    explicit FocusRingOverlay(QObject* parent = nullptr);
    ~FocusRingOverlay() override;

    // The control the ring is drawn around, if any.
    QWidget* target() const;
    // The ring itself (a transparent child of the control's window).
    QWidget* ring() const;
    // Whether the ring is on screen around `widget` (it has the keyboard's
    // focus and some of it is in view).
    bool isDrawnAround(const QWidget* widget) const;
    // Draws the ring around `widget`, which has the focus without showing it.
    void reveal(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(QWidget* target);
    void hide();
    void place();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_ring;
    QTimer m_follow;
    // Set while a Tab, Shift+Tab or arrow key the user typed is handled.
    FocusKeyMove m_keyMove;
};
