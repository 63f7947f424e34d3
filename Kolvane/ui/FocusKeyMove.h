#pragma once

class QEvent;
class QObject;

// Whether the key event being handled is one with which the user moves the
// focus on purpose (Tab, Shift+Tab, an arrow). The window also reports a Tab
// reason when it moves the focus off a control that went away; only a focus
// change made while this is on follows the user's own key.
class FocusKeyMove {
public:
    // Feeds it the key presses and releases an event filter sees; `owner`
    // outlives this and runs the reset after the key's handling.
    void note(QObject* owner, const QEvent* event);
    bool active() const { return m_active; }

private:
    bool m_active = false;
};
