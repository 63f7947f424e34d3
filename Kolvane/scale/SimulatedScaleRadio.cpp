#include "scale/SimulatedScaleRadio.h"

#include <cmath>

const QUuid SimulatedScaleRadio::scalePeripheral =
    QUuid(QStringLiteral("5C1A0B5E-0000-4000-8000-00000000B5E1"));
const QUuid SimulatedScaleRadio::otherPeripheral =
    QUuid(QStringLiteral("5C1A0B5E-0000-4000-8000-0000000A0D10"));

SimulatedScaleRadio::SimulatedScaleRadio(int paceMs, QObject* parent)
    : ScaleRadio(parent)
    , m_cycle(cycle(paceMs)) {
    m_timer.setInterval(std::max(1, paceMs));
    connect(&m_timer, &QTimer::timeout, this, &SimulatedScaleRadio::step);
}

QByteArray SimulatedScaleRadio::frame(double kg, bool stable, quint16 impedance) {
    QByteArray bytes(13, '\0');
    bytes[0] = char(0x02);
    bytes[1] = char(0x04 | (stable ? 0x20 : 0x00));
    const auto raw = quint16(std::lround(kg * 200.0));
    bytes[9] = char(impedance & 0xFF);
    bytes[10] = char(impedance >> 8);
    bytes[11] = char(raw & 0xFF);
    bytes[12] = char(raw >> 8);
    return bytes;
}

QList<std::optional<SimulatedScaleRadio::Step>> SimulatedScaleRadio::cycle(int paceMs) {
    QList<std::optional<Step>> steps;
    const auto scale = [](double kg, bool stable, quint16 impedance) {
        ScaleAdvertisement ad;
        ad.localName = QStringLiteral("MIBFS");
        ad.serviceUUIDs = {QStringLiteral("181B")};
        ad.serviceData.insert(QStringLiteral("181B"), frame(kg, stable, impedance));
        ad.rssi = -58;
        return std::optional<Step>(Step{scalePeripheral, ad});
    };
    ScaleAdvertisement headphones;
    headphones.localName = QStringLiteral("Headphones");
    headphones.serviceUUIDs = {QStringLiteral("110B")};
    headphones.rssi = -71;
    steps << std::optional<Step>(Step{otherPeripheral, headphones});
    for (double kg : {42.10, 66.35, 76.80, 79.45, 79.90, 80.05})
        steps << scale(kg, false, 0);
    for (int i = 0; i < 6; ++i)
        steps << scale(80.00, true, 500);
    // Stepping off: six quiet seconds end the session, long enough for a
    // saved weigh-in's sheet to close before the next one begins.
    const int quiet = std::max(5, int(std::ceil(6000.0 / std::max(1, paceMs))));
    for (int i = 0; i < quiet; ++i)
        steps << std::nullopt;
    return steps;
}

void SimulatedScaleRadio::startScan() {
    m_next = 0;
    m_timer.start();
}

void SimulatedScaleRadio::stopScan() {
    m_timer.stop();
}

void SimulatedScaleRadio::step() {
    if (m_cycle.isEmpty())
        return;
    const std::optional<Step> current = m_cycle.at(m_next);
    m_next = (m_next + 1) % int(m_cycle.size());
    if (current)
        emit advertised(current->peripheral, std::nullopt, current->advertisement);
}
