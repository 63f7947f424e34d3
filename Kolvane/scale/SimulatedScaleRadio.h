#pragma once

#include "day/DelayScheduler.h"
#include "scale/ScaleRadio.h"

#include <QList>

// A radio with one body-composition scale that anyone can try the scale flow
// with. A simulated person steps on the scale named "MIBFS" a few seconds
// after scanning starts, then once every `stepOnEveryMs` while it goes on.
// Each time the scale behaves as a real one does: the weight climbs within a
// second, then the scale broadcasts the person's weight, 80.00 kg, as stable
// with an impedance of 500 ohms for a few seconds, and goes quiet when they
// step off. A pair of headphones advertises beside it.
class SimulatedScaleRadio final : public ScaleRadio {
    Q_OBJECT

public:
    static const QUuid scalePeripheral;
    static const QUuid otherPeripheral;
    // The person's weight.
    static constexpr double personKg = 80.0;
    // From the start of a scan (or a request for one soon) to a step-on.
    static constexpr qint64 stepOnSoonMs = 3000;
    static constexpr qint64 defaultStepOnEveryMs = 3 * 60 * 1000;

    explicit SimulatedScaleRadio(DelayScheduler& scheduler,
                                 qint64 stepOnEveryMs = defaultStepOnEveryMs,
                                 QObject* parent = nullptr);
    ~SimulatedScaleRadio() override;

    State state() const override { return State::poweredOn; }
    void startScan() override;
    void stopScan() override;
    bool scanning() const { return m_scanning; }
    bool personOnScale() const { return m_next > 0; }

    // The person steps on again shortly (a scale was just added): once the
    // step-on under way is over, or a few seconds from now.
    void stepOnSoon();

    // One step-on: each advertisement with its time after the previous one.
    struct Frame {
        qint64 afterMs;
        ScaleAdvertisement advertisement;
    };
    static QList<Frame> stepOn();
    // A 13-byte frame under 181B: the weight in kilograms (5 g units), the
    // stable flag and the impedance (0 for none).
    static QByteArray frame(double kg, bool stable, quint16 impedance);
    static ScaleAdvertisement headphones();

private:
    void schedule(qint64 ms);
    void cancel();
    void advance();

    DelayScheduler& m_scheduler;
    const qint64 m_everyMs;
    const QList<Frame> m_frames;
    bool m_scanning = false;
    bool m_soon = false;  // the next step-on comes soon after this one
    qsizetype m_next = 0; // the frame of the step-on under way; 0: off the scale
    DelayScheduler::Ticket m_ticket = 0;
};
