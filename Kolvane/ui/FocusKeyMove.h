#pragma once

class QEvent;
class QObject;

// Whether the key event being handled is one with which the user moves the
// focus on purpose (Tab, Shift+Tab, an arrow). The window also reports a Tab
// reason when it moves the focus off a control that went away; only a focus
// change made while this is on follows the user's own key.
class FocusKeyMove {
public:
    // Feeds it the key presses and releases an event filter sees. `owner`
    // runs the reset after the key's handling, which writes to this: this
    // must live as long as `owner` does (a member of it, say), or the reset
    // would write to a dead object.
    void note(QObject* owner, const QEvent* event);
    bool active() const { return m_active; }

private:
    bool m_active = false;
};
