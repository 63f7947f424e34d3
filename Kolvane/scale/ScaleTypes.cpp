/*
 * Brings service UUIDs and company identifiers into one comparable form and answers a driver's
 * recognition questions from an advertisement already read. The text signs build on scaleUuidText
 * and companyID, so lookups share the same short form and byte order. It also names capabilities
 * in a fixed order.
 */
#include "scale/ScaleTypes.h"

#include <QHash>

// "181b" in the list and "181B" as a data key give a single entry.
QSet<QString> ScaleAdvertisement::allServiceUUIDs() const {
    QSet<QString> all;
    for (const QString& uuid : serviceUUIDs)
        all.insert(uuid.toUpper());
    for (auto it = serviceData.keyBegin(); it != serviceData.keyEnd(); ++it)
        all.insert(it->toUpper());
    return all;
}

std::optional<quint16> ScaleAdvertisement::companyID() const {
    if (!manufacturerData || manufacturerData->size() < 2)
        return std::nullopt;
    // Going through quint8 first keeps a byte of 0x80 or more from being sign-extended. Bytes 34
    // 12 give 0x1234.
    const auto byte = [this](int i) { return quint16(quint8(manufacturerData->at(i))); };
    return quint16(byte(0) | (byte(1) << 8));
}

// The view points into the advertisement, which must outlive both it and this object.
QStringView ScaleAdvertisementTextSigns::localName() const {
    return m_advertisement.localName ? QStringView(*m_advertisement.localName) : QStringView();
}

bool ScaleAdvertisementTextSigns::hasService(quint16 uuid) const {
    // The texts are compared without case, as they may come in either.
    const QString wanted =
        scaleUuidText(QUuid(uuid, 0, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB));
    for (const QString& listed : m_advertisement.serviceUUIDs) {
        if (listed.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (auto it = m_advertisement.serviceData.keyBegin();
         it != m_advertisement.serviceData.keyEnd(); ++it) {
        if (it->compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Without manufacturer data the optional is empty and equals no identifier, so the answer is
// false.
bool ScaleAdvertisementTextSigns::fromCompany(quint16 companyID) const {
    return m_advertisement.companyID() == companyID;
}

namespace {

// Fills from the last digit backwards, padding with zeros: 0x1B with 4 digits becomes "001B".
// Digits beyond the width are dropped.
QString hexText(quint32 value, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    QString text(digits, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = QLatin1Char(hex[value & 0xF]);
    return text;
}

} // namespace

QString scaleUuidText(const QUuid& uuid) {
    // The Bluetooth base UUID is xxxxxxxx-0000-1000-8000-00805F9B34FB.
    static const uchar base[8] = {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    const bool inBase = uuid.data2 == 0 && uuid.data3 == 0x1000 &&
                        std::equal(std::begin(base), std::end(base), uuid.data4);
    if (!inBase)
        return uuid.toString(QUuid::WithoutBraces).toUpper();
    if (uuid.data1 > 0xFFFF)
        return hexText(uuid.data1, 8);
    // Every advertisement heard lists a few short UUIDs: their texts are made
    // once and shared (GUI thread only, like the scale manager).
    static QHash<quint16, QString> shortTexts;
    // The lookup inserts a null string for a new key, which the next check takes as not yet made.
    QString& text = shortTexts[quint16(uuid.data1)];
    if (text.isNull())
        text = hexText(uuid.data1, 4);
    return text;
}

QStringList ScaleCapabilities::wireNames() const {
    QStringList names;
    if (contains(weight))
        names << QStringLiteral("weight");
    if (contains(bodyComposition))
        names << QStringLiteral("body_composition");
    return names;
}
