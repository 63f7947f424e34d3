#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <optional>

// Body-composition values that came with a weight; a driver fills only what
// its frame carries.
struct BodyComposition {
    std::optional<double> bodyFatPercent;
    std::optional<double> impedanceOhms;
    std::optional<double> muscleMassKg;
    std::optional<double> waterPercent;
    std::optional<double> boneMassKg;
    friend bool operator==(const BodyComposition&, const BodyComposition&) = default;
};

// One weight reading a driver made of a frame. `takenAt` is when the frame
// was parsed here; the scale's own clock is not used.
struct ScaleReading {
    double weightKg = 0;
    std::optional<BodyComposition> body;
    bool isStabilized = false;
    QDateTime takenAt;
    friend bool operator==(const ScaleReading&, const ScaleReading&) = default;
};

// What one Bluetooth LE advertisement (with its scan response) said about a
// peripheral. Service UUIDs are in their text form (see scaleUuidText).
struct ScaleAdvertisement {
    std::optional<QString> localName;
    QStringList serviceUUIDs;
    QMap<QString, QByteArray> serviceData;
    std::optional<QByteArray> manufacturerData; // company identifier first, little-endian
    int rssi = 0;

    // Every service UUID and service-data key, upper-cased; duplicates collapse.
    QSet<QString> allServiceUUIDs() const;
    // Bytes 0 and 1 of the manufacturer data, little-endian, when there are two.
    std::optional<quint16> companyID() const;

    friend bool operator==(const ScaleAdvertisement&, const ScaleAdvertisement&) = default;
};

// The signs a driver recognises a scale by, asked of an advertisement as
// they are needed. The Bluetooth adapter answers from the platform's device
// description itself, so the many advertisements no driver wants are turned
// down without copying their texts or bytes.
class ScaleAdvertisementSigns {
public:
    virtual ~ScaleAdvertisementSigns() = default;
    // The advertised name; empty when there is none.
    virtual QStringView localName() const = 0;
    // Whether the 16-bit service UUID (in the Bluetooth base range) is listed
    // or keys service data.
    virtual bool hasService(quint16 uuid) const = 0;
    // Whether the manufacturer data comes from this company identifier.
    virtual bool fromCompany(quint16 companyID) const = 0;
};

// The signs of an advertisement already read into a ScaleAdvertisement.
class ScaleAdvertisementTextSigns final : public ScaleAdvertisementSigns {
public:
    explicit ScaleAdvertisementTextSigns(const ScaleAdvertisement& advertisement)
        : m_advertisement(advertisement) {}
    QStringView localName() const override;
    bool hasService(quint16 uuid) const override;
    bool fromCompany(quint16 companyID) const override;

private:
    const ScaleAdvertisement& m_advertisement;
};

// A UUID as the scale code compares it: the short upper-case hexadecimal form
// ("181B", or eight digits) for one in the Bluetooth base range, otherwise the
// 36-character upper-case form.
QString scaleUuidText(const QUuid& uuid);

// One unit of scale data handed to a driver.
struct ScaleFrame {
    enum class Origin {
        advertisement,
        characteristic
    };
    Origin origin = Origin::advertisement;
    QString serviceUUID;
    QString characteristicUUID; // only for a characteristic frame
    QByteArray payload;
    friend bool operator==(const ScaleFrame&, const ScaleFrame&) = default;
};

// What a scale model measures.
struct ScaleCapabilities {
    enum Bit : unsigned {
        weight = 1,
        bodyComposition = 2
    };
    unsigned bits = 0;
    bool contains(Bit bit) const { return (bits & bit) != 0; }
    // "weight" before "body_composition".
    QStringList wireNames() const;
    friend bool operator==(const ScaleCapabilities&, const ScaleCapabilities&) = default;
};
