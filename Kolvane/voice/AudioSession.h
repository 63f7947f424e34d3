#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The shared audio session. The desktop has none to configure: the app's
// session activates and deactivates without doing anything; tests put in one
// that refuses.
class AudioSession {
public:
    virtual ~AudioSession() = default;
    // Nothing on success, else why it failed.
    virtual std::optional<QString> activate(bool forResume) {
        (void)forResume;
        return std::nullopt;
    }
    virtual void deactivate() {}
};

// Where the system tells that it interrupted the audio session and when it
// gave it back. Nothing on the desktop interrupts it, so the app's source never
// fires; tests emit its signals.
class AudioInterruptions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void began();
    void ended(bool shouldResume);
};
