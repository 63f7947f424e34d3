#include "scale/SimulatedScaleRadio.h"

#include <cmath>

const QUuid SimulatedScaleRadio::scalePeripheral =
    QUuid(QStringLiteral("5C1A0B5E-0000-4000-8000-00000000B5E1"));
const QUuid SimulatedScaleRadio::otherPeripheral =
    QUuid(QStringLiteral("5C1A0B5E-0000-4000-8000-0000000A0D10"));

SimulatedScaleRadio::SimulatedScaleRadio(DelayScheduler& scheduler, qint64 stepOnEveryMs,
                                         QObject* parent)
    : ScaleRadio(parent)
    , m_scheduler(scheduler)
    , m_everyMs(std::max<qint64>(1, stepOnEveryMs))
    , m_frames(stepOn()) {}

SimulatedScaleRadio::~SimulatedScaleRadio() {
    cancel();
}

QByteArray SimulatedScaleRadio::frame(double kg, bool stable, quint16 impedance) {
    QByteArray bytes(13, '\0');
    bytes[0] = char(0x02);
    // As the scale does: bit 1 flags a measured impedance, bit 5 a stable
    // weight.
    bytes[1] = char(0x04 | (impedance ? 0x02 : 0x00) | (stable ? 0x20 : 0x00));
    const auto raw = quint16(std::lround(kg * 200.0));
    bytes[9] = char(impedance & 0xFF);
    bytes[10] = char(impedance >> 8);
    bytes[11] = char(raw & 0xFF);
    bytes[12] = char(raw >> 8);
    return bytes;
}

ScaleAdvertisement SimulatedScaleRadio::headphones() {
    ScaleAdvertisement ad;
    ad.localName = QStringLiteral("Headphones");
    ad.serviceUUIDs = {QStringLiteral("110B")};
    ad.rssi = -71;
    return ad;
}

QList<SimulatedScaleRadio::Frame> SimulatedScaleRadio::stepOn() {
    const auto scale = [](double kg, bool stable, quint16 impedance) {
        ScaleAdvertisement ad;
        ad.localName = QStringLiteral("MIBFS");
        ad.serviceUUIDs = {QStringLiteral("181B")};
        ad.serviceData.insert(QStringLiteral("181B"), frame(kg, stable, impedance));
        ad.rssi = -58;
        return ad;
    };
    QList<Frame> frames;
    // The weight climbs as the person steps on: a few frames within a
    // second, far too fast for the weight to count as still.
    qint64 gap = 0;
    for (double kg : {42.10, 66.35, 76.80, 79.45, 79.90, 80.05}) {
        frames.append({gap, scale(kg, false, 0)});
        gap = 150;
    }
    // Then the scale holds the person's weight and says it is stable, for
    // about four seconds, until they step off.
    for (int i = 0; i < 16; ++i)
        frames.append({250, scale(personKg, true, 500)});
    return frames;
}

void SimulatedScaleRadio::schedule(qint64 ms) {
    cancel();
    m_ticket = m_scheduler.schedule(ms, [this] {
        m_ticket = 0;
        advance();
    });
}

void SimulatedScaleRadio::cancel() {
    if (m_ticket)
        m_scheduler.cancel(std::exchange(m_ticket, 0));
}

void SimulatedScaleRadio::startScan() {
    if (m_scanning)
        return;
    m_scanning = true;
    m_next = 0;
    m_soon = false;
    emit advertised(otherPeripheral, std::nullopt, headphones());
    schedule(stepOnSoonMs);
}

void SimulatedScaleRadio::stopScan() {
    m_scanning = false;
    m_next = 0;
    m_soon = false;
    cancel();
}

void SimulatedScaleRadio::stepOnSoon() {
    if (!m_scanning)
        return;
    if (personOnScale())
        m_soon = true;
    else
        schedule(stepOnSoonMs);
}

void SimulatedScaleRadio::advance() {
    if (!m_scanning)
        return;
    if (m_next == 0)
        emit advertised(otherPeripheral, std::nullopt, headphones());
    emit advertised(scalePeripheral, std::nullopt, m_frames.at(m_next).advertisement);
    if (!m_scanning)
        return; // a listener stopped the scan
    ++m_next;
    if (m_next < m_frames.size()) {
        schedule(m_frames.at(m_next).afterMs);
        return;
    }
    // Stepped off: quiet until the next step-on.
    m_next = 0;
    schedule(std::exchange(m_soon, false) ? stepOnSoonMs : m_everyMs);
}
