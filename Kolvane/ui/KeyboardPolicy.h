#pragma once

#include "ui/FocusKeyMove.h"

#include <QList>
#include <QObject>
#include <QPointer>

class FocusRingOverlay;
class QAbstractButton;
class QKeyEvent;
class QWidget;

// How the keyboard acts on the app's controls, the desktop way. Install it once
// on the application, next to the focus ring it consults:
// - Tab and Shift+Tab go round the controls of the sheet (dialog) or window
//   the focus is in, in reading order (rows from the top, each from the left;
//   a container's controls together), whatever order the widgets were made in;
// - a control reached with Tab scrolls into view;
// - no push button ever becomes a dialog's default on its own, so Return typed
//   in a field never runs "the first button" (a secondary or destructive one);
// - Return on a focused button presses that button;
// - Return that nothing under the focus took runs the primary action of the
//   nearest sheet that declares one (`setPrimaryAction`), and nothing else;
// - Space and Return act only on a control that shows the focus ring: on a
//   control that has the focus without showing it (focus from a click or from
//   the program), Return runs the sheet's primary action or dialog default
//   where there is one, and otherwise the key only reveals the ring;
// - the ring and the scroll into view follow the user's own Tab, Shift+Tab
//   and arrow keys only: when the control that holds the focus goes away
//   (hidden or disabled under a click), the focus stays where the user was
//   (the sheet it came from, or the container the control sat in), without
//   a ring and without scrolling anything; outside a sheet it goes to the
//   window's focus home (the composer), when one shows, so that the next
//   keys typed land where the user writes;
// - a part of the window covered by a layer over it (the day under the open
//   drawer's veil, `setCovered`) holds no Tab stop;
// - a number field takes the focus with its text selected, so that digits
//   typed replace what it shows (a "0" included);
// - while a window shows a sheet, the focus stays in the top sheet: Tab goes
//   round it and keys typed elsewhere bring the focus back into it;
// - a control that held the focus when it was disabled (a field while what
//   was typed is checked) gets it back when it is enabled again, unless the
//   user has put the focus somewhere else meanwhile;
// - Up and Down move between the controls of a list (`setArrowList`).
class KeyboardPolicy : public QObject {
    Q_OBJECT

public:
    explicit KeyboardPolicy(FocusRingOverlay* rings, QObject* parent = nullptr);

    // Return anywhere in `sheet` that no control inside takes presses `primary`
    // (when it is visible and enabled).
    static void setPrimaryAction(QWidget* sheet, QAbstractButton* primary);
    static QAbstractButton* primaryAction(const QWidget* sheet);
    // The field gives Return a meaning of its own (search, add, commit): Return
    // typed in it never reaches the sheet's primary action.
    static void setOwnsReturn(QWidget* field, bool owns = true);
    // Where the focus goes when the control holding it goes away outside a
    // sheet (the composer's field), while it shows and takes keys.
    static void setFocusHome(QWidget* home);
    // While `covered`, Tab skips everything in `area` and no focus home in
    // it is used.
    static void setCovered(QWidget* area, bool covered);
    // Tab goes round the controls of `layer` (a layer over the window that
    // takes every click, as a one-time tip does) once the focus is in it, as
    // it goes round a sheet's.
    static void setFocusLayer(QWidget* layer);
    // Up and Down move the focus between the Tab stops inside `list`, in
    // reading order. Down in `entry` (the search field above the list) goes
    // to the list's first stop, and Up on the first stop back to `entry`.
    static void setArrowList(QWidget* list, QWidget* entry = nullptr);
    // The controls in `scope` that Tab reaches, in reading order.
    static QList<QWidget*> tabStops(QWidget* scope);
    // The sheet shown on top of `widget`'s window, which keeps the focus;
    // nullptr while the window shows none.
    static QWidget* topSheet(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QWidget* widget, QKeyEvent* event);
    bool moveFocus(QWidget* from, bool forward);
    bool moveInList(QWidget* from, bool down);
    void focusTo(QWidget* next, Qt::FocusReason reason);
    void reenabled(QWidget* widget);
    void focusChanged(QWidget* old, QWidget* now);
    void vanishing(QWidget* widget);
    void displaced(QWidget* widget);
    void keepInTopSheet(QWidget* widget);
    // Where the focus goes when `gone` (or the part of the window holding
    // it) goes away: the focus home, or else the container `gone` sat in.
    static QWidget* landingFor(const QWidget* gone);

    FocusRingOverlay* m_rings;
    QWidget* m_delivering = nullptr; // the control a key is being handed to
    // Set while a Tab, Shift+Tab or arrow key the user typed is handled: a
    // focus change then is the user's own.
    FocusKeyMove m_keyMove;
    QPointer<QWidget> m_left; // the control that last lost the focus
    // The control that lost the focus by being disabled, and whether it
    // showed the ring then; cleared once the user moves the focus.
    QPointer<QWidget> m_disabledFocus;
    bool m_disabledRing = false;
};
