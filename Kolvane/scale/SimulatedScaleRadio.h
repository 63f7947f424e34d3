#pragma once

#include "scale/ScaleRadio.h"

#include <QList>
#include <QTimer>

// A radio with one body-composition scale that anyone can try the scale flow
// with: while scanning it replays recorded advertisements of a scale named
// "MIBFS" (the weight moving, then stable at 80.00 kg with an impedance of
// 500 ohms), then stays quiet for six seconds (the weigh-in ends), and repeats.
// A pair of headphones advertises beside it. `paceMs` is the time between
// two advertisements.
class SimulatedScaleRadio final : public ScaleRadio {
    Q_OBJECT

public:
    static const QUuid scalePeripheral;
    static const QUuid otherPeripheral;

    explicit SimulatedScaleRadio(int paceMs = 400, QObject* parent = nullptr);

    State state() const override { return State::poweredOn; }
    void startScan() override;
    void stopScan() override;
    bool scanning() const { return m_timer.isActive(); }

    // The advertisements of one cycle, in order; a step without an
    // advertisement is a quiet one.
    struct Step {
        QUuid peripheral;
        ScaleAdvertisement advertisement;
    };
    static QList<std::optional<Step>> cycle(int paceMs);
    // A 13-byte frame under 181B: the weight in kilograms (5 g units), the
    // stable flag and the impedance (0 for none).
    static QByteArray frame(double kg, bool stable, quint16 impedance);

    // Delivers the next step at once (the timer's tick).
    void step();

private:
    QTimer m_timer;
    QList<std::optional<Step>> m_cycle;
    int m_next = 0;
};
