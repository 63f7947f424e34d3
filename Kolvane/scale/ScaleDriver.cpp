#include "scale/ScaleDriver.h"

#include "scale/MainThread.h"

#include <cmath>

namespace {

quint16 littleEndian16(const QByteArray& bytes, int at) {
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

} // namespace

bool XiaomiMibfsDriver::matches(const ScaleAdvertisement& advertisement) const {
    // The same tests as upper-casing the texts first, without copying them:
    // this runs for every advertisement heard. (The wanted texts hold no
    // letter whose upper case differs from its case fold.)
    for (const char* uuid : {"181B", "181D", "FE95"}) {
        const QLatin1String wanted(uuid);
        for (const QString& listed : advertisement.serviceUUIDs) {
            if (listed.compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
        for (auto it = advertisement.serviceData.keyBegin();
             it != advertisement.serviceData.keyEnd(); ++it) {
            if (it->compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    if (advertisement.companyID() == quint16(0x0157))
        return true;
    if (!advertisement.localName)
        return false;
    const QString& name = *advertisement.localName;
    for (const char* part : {"MIBFS", "MIBCS", "MI SCALE", "MI_SCALE", "MI BODY", "MI SMART SCALE",
                             "MI COMPOSITION", "XIAOMI", "AMAZFIT"}) {
        if (name.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<ScaleReading> XiaomiMibfsDriver::parse(const ScaleFrame& frame,
                                                     const QDateTime& now) const {
    if (frame.origin != ScaleFrame::Origin::advertisement ||
        frame.serviceUUID != QLatin1String("181B"))
        return std::nullopt;
    const QByteArray& bytes = frame.payload;
    if (bytes.size() < 13)
        return std::nullopt;
    const quint8 controlA = quint8(bytes.at(0));
    const quint8 controlB = quint8(bytes.at(1));
    if (controlB & 0x80)
        return std::nullopt;
    const double raw = littleEndian16(bytes, 11);
    const double kg = (controlA & 0x01) ? raw / 100.0 * 0.45359237 : raw / 200.0;
    // The range is tested on the unrounded weight.
    if (!(kg >= 10.0 && kg <= 300.0))
        return std::nullopt;
    ScaleReading reading;
    reading.weightKg = std::round(kg * 100.0) / 100.0; // halves away from zero
    const quint16 impedance = littleEndian16(bytes, 9);
    if (impedance != 0 && impedance != 0xFFFF) {
        BodyComposition body;
        body.impedanceOhms = impedance;
        reading.body = body;
    }
    reading.isStabilized = (controlB & 0x20) != 0;
    reading.takenAt = now;
    return reading;
}

void ScaleDriverRegistry::registerDriver(std::shared_ptr<const ScaleDriver> driver) {
    requireMainThread("ScaleDriverRegistry::registerDriver");
    for (auto& existing : m_drivers) {
        if (existing->id() == driver->id()) {
            existing = std::move(driver);
            return;
        }
    }
    m_drivers.push_back(std::move(driver));
}

const ScaleDriver* ScaleDriverRegistry::match(const ScaleAdvertisement& advertisement) const {
    requireMainThread("ScaleDriverRegistry::match");
    for (const auto& driver : m_drivers) {
        if (driver->matches(advertisement))
            return driver.get();
    }
    return nullptr;
}

const ScaleDriver* ScaleDriverRegistry::driver(const QString& id) const {
    requireMainThread("ScaleDriverRegistry::driver");
    for (const auto& driver : m_drivers) {
        if (driver->id() == id)
            return driver.get();
    }
    return nullptr;
}
