#pragma once

#include "scale/ScaleTypes.h"

#include <QObject>
#include <QUuid>

#include <optional>

// The Bluetooth radio as the scale manager needs it: its state, scanning for
// every advertisement (repeats included) and what each one said. No
// connection is ever made. Implementations deliver on the GUI thread.
class ScaleRadio : public QObject {
    Q_OBJECT

public:
    enum class State {
        unknown,
        resetting,
        unsupported,
        unauthorized,
        poweredOff,
        poweredOn
    };

    using QObject::QObject;
    virtual State state() const = 0;
    virtual void startScan() = 0;
    virtual void stopScan() = 0;

signals:
    void stateChanged();
    // One advertisement of `peripheral`. `platformName` is a name the system
    // keeps for it apart from what it advertised, when it has one.
    void advertised(const QUuid& peripheral, const std::optional<QString>& platformName,
                    const ScaleAdvertisement& advertisement);
};
