#pragma once

#include "scale/ScaleTypes.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Knows one scale model: whether an advertisement comes from it, and the
// readings its frames carry. Drivers hold no state.
class ScaleDriver {
public:
    virtual ~ScaleDriver() = default;
    virtual QString id() const = 0;
    virtual QString displayName() const = 0;
    virtual ScaleCapabilities capabilities() const = 0;
    // Whether the advertisement comes from this model. It is asked of every
    // advertisement heard, so it reads only the signs it needs.
    virtual bool recognizes(const ScaleAdvertisementSigns& signs) const = 0;
    bool matches(const ScaleAdvertisement& advertisement) const {
        return recognizes(ScaleAdvertisementTextSigns(advertisement));
    }
    // `now` becomes the reading's takenAt.
    virtual std::optional<ScaleReading> parse(const ScaleFrame& frame,
                                              const QDateTime& now) const = 0;
};

// The body-composition scale that broadcasts each measurement as service data
// under 181B, read without connecting.
class XiaomiMibfsDriver final : public ScaleDriver {
public:
    static constexpr char driverId[] = "xiaomi_mibfs";
    QString id() const override { return QString::fromLatin1(driverId); }
    QString displayName() const override {
        return QStringLiteral("Xiaomi Mi Body Composition Scale");
    }
    ScaleCapabilities capabilities() const override {
        return {ScaleCapabilities::weight | ScaleCapabilities::bodyComposition};
    }
    bool recognizes(const ScaleAdvertisementSigns& signs) const override;
    std::optional<ScaleReading> parse(const ScaleFrame& frame, const QDateTime& now) const override;
};

// The drivers in order; lookups give the first hit. GUI thread only.
class ScaleDriverRegistry {
public:
    // Replaces the first driver with the same id in place, or appends.
    void registerDriver(std::shared_ptr<const ScaleDriver> driver);
    const ScaleDriver* match(const ScaleAdvertisementSigns& signs) const;
    const ScaleDriver* match(const ScaleAdvertisement& advertisement) const;
    const ScaleDriver* driver(const QString& id) const;
    int count() const { return int(m_drivers.size()); }

private:
    std::vector<std::shared_ptr<const ScaleDriver>> m_drivers;
};
