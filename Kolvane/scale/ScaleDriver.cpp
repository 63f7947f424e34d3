/*
 * Recognises scales by their advertisements and decodes a service data payload into a weight
 * reading. The registry asks its drivers in the order they were registered, and the first that
 * recognises the signs wins, so that order decides between overlapping drivers. Lookups return raw
 * pointers to drivers the registry shares ownership of, or null when there is no hit.
 */
#include "scale/ScaleDriver.h"

#include "scale/MainThread.h"

#include <cmath>

namespace {

// Low byte first: 0x10 0x27 gives 0x2710, or 10000. The quint8 casts keep a byte of 0x80 or more
// from being sign-extended over the other one. The caller makes sure that at + 1 is inside the
// array.
quint16 littleEndian16(const QByteArray& bytes, int at) {
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

} // namespace

bool XiaomiMibfsDriver::recognizes(const ScaleAdvertisementSigns& signs) const {
    // One sign is enough. This is wider than parse, which reads 181B frames only.
    for (const quint16 uuid : {quint16(0x181B), quint16(0x181D), quint16(0xFE95)}) {
        if (signs.hasService(uuid))
            return true;
    }
    if (signs.fromCompany(0x0157))
        return true;
    // A name containing one of these, in any case. Each begins with a letter
    // that only itself and its other case fold to, so only the places holding
    // one of those letters are tried.
    static constexpr QLatin1String parts[] = {
        QLatin1String("MIBFS"),          QLatin1String("MIBCS"),   QLatin1String("MI SCALE"),
        QLatin1String("MI_SCALE"),       QLatin1String("MI BODY"), QLatin1String("MI SMART SCALE"),
        QLatin1String("MI COMPOSITION"), QLatin1String("XIAOMI"),  QLatin1String("AMAZFIT")};
    const QStringView name = signs.localName();
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t c = name[at].unicode();
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        if (upper != u'M' && upper != u'X' && upper != u'A')
            continue;
        // For "my mi scale", the "m" at 0 matches no part, while the one at 3 starts "mi scale"
        // and does.
        const QStringView rest = name.sliced(at);
        for (const QLatin1String& part : parts) {
            if (part.front() == QLatin1Char(char(upper)) &&
                rest.startsWith(part, Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

std::optional<ScaleReading> XiaomiMibfsDriver::parse(const ScaleFrame& frame,
                                                     const QDateTime& now) const {
    if (frame.origin != ScaleFrame::Origin::advertisement ||
        frame.serviceUUID != QLatin1String("181B"))
        return std::nullopt;
    const QByteArray& bytes = frame.payload;
    // The last bytes read are 11 and 12, the weight, so 13 is the least that can be indexed.
    if (bytes.size() < 13)
        return std::nullopt;
    const quint8 controlA = quint8(bytes.at(0));
    const quint8 controlB = quint8(bytes.at(1));
    if (controlB & 0x80)
        return std::nullopt;
    const double raw = littleEndian16(bytes, 11);
    // The low bit of controlA chooses the unit: set, raw counts hundredths of a pound; clear,
    // 200ths of a kilogram. Raw 15000 is thus 150 lb, stored as 68.04 kg, or 75 kg.
    const double kg = (controlA & 0x01) ? raw / 100.0 * 0.45359237 : raw / 200.0;
    // The range is tested on the unrounded weight.
    if (!(kg >= 10.0 && kg <= 300.0))
        return std::nullopt;
    ScaleReading reading;
    // Rounding comes after the range test: raw 2204 in pounds is about 9.997 kg and is refused,
    // although it would round to 10.00.
    reading.weightKg = std::round(kg * 100.0) / 100.0; // halves away from zero
    const quint16 impedance = littleEndian16(bytes, 9);
    // With either of these two values the reading carries the weight alone and body stays unset.
    if (impedance != 0 && impedance != 0xFFFF) {
        BodyComposition body;
        body.impedanceOhms = impedance;
        reading.body = body;
    }
    // Unstabilized readings are returned as well, so the caller has to look at this flag.
    reading.isStabilized = (controlB & 0x20) != 0;
    reading.takenAt = now;
    return reading;
}

void ScaleDriverRegistry::registerDriver(std::shared_ptr<const ScaleDriver> driver) {
    requireMainThread("ScaleDriverRegistry::registerDriver");
    for (auto& existing : m_drivers) {
        if (existing->id() == driver->id()) {
            // The new driver takes over the old one's place in the match order. The registry's
            // share of the old one ends here, so raw pointers from earlier lookups may no longer
            // be valid.
            existing = std::move(driver);
            return;
        }
    }
    m_drivers.push_back(std::move(driver));
}

const ScaleDriver* ScaleDriverRegistry::match(const ScaleAdvertisementSigns& signs) const {
    requireMainThread("ScaleDriverRegistry::match");
    for (const auto& driver : m_drivers) {
        if (driver->recognizes(signs))
            return driver.get();
    }
    return nullptr;
}

const ScaleDriver* ScaleDriverRegistry::match(const ScaleAdvertisement& advertisement) const {
    return match(ScaleAdvertisementTextSigns(advertisement));
}

const ScaleDriver* ScaleDriverRegistry::driver(const QString& id) const {
    requireMainThread("ScaleDriverRegistry::driver");
    for (const auto& driver : m_drivers) {
        if (driver->id() == id)
            return driver.get();
    }
    return nullptr;
}
