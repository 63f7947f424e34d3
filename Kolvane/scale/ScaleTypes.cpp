#include "scale/ScaleTypes.h"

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
    const auto byte = [this](int i) { return quint16(quint8(manufacturerData->at(i))); };
    return quint16(byte(0) | (byte(1) << 8));
}

QString scaleUuidText(const QUuid& uuid) {
    // The Bluetooth base UUID is xxxxxxxx-0000-1000-8000-00805F9B34FB.
    static const uchar base[8] = {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    const bool inBase = uuid.data2 == 0 && uuid.data3 == 0x1000 &&
                        std::equal(std::begin(base), std::end(base), uuid.data4);
    if (inBase) {
        if (uuid.data1 <= 0xFFFF)
            return QStringLiteral("%1").arg(uuid.data1, 4, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("%1").arg(uuid.data1, 8, 16, QLatin1Char('0')).toUpper();
    }
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QStringList ScaleCapabilities::wireNames() const {
    QStringList names;
    if (contains(weight))
        names << QStringLiteral("weight");
    if (contains(bodyComposition))
        names << QStringLiteral("body_composition");
    return names;
}
