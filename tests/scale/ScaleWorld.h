#pragma once

#include "day/DelayScheduler.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "scale/ScaleBLEManager.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleDriver.h"
#include "scale/ScaleLocalStore.h"
#include "scale/ScaleRadio.h"
#include "scale/ScaleScreens.h"
#include "scale/ScaleSyncCoordinator.h"
#include "scale/ScalesStore.h"
#include "support/BackendFixture.h"

#include <memory>

// A radio the test drives: it reports the state it is given and delivers
// the advertisements the test sends.
class FakeScaleRadio final : public ScaleRadio {
public:
    State radioState = State::poweredOn;
    int scansStarted = 0;
    int scansStopped = 0;

    State state() const override { return radioState; }
    void startScan() override { ++scansStarted; }
    void stopScan() override { ++scansStopped; }
    // The state is stored before the signal goes out, so a slot that calls state() sees the new
    // value.
    void setState(State state) {
        radioState = state;
        emit stateChanged();
    }
    void advertise(const QUuid& peripheral, const ScaleAdvertisement& ad,
                   std::optional<QString> platformName = std::nullopt) {
        emit advertised(peripheral, platformName, ad);
    }
};

// The weight is stored in steps of 1/200 kg, low byte first: 80.0 kg becomes 16000, or 0x3E80, so
// byte 11 is 0x80 and byte 12 is 0x3E. An impedance of 500 likewise becomes 0xF4, 0x01. The 16-bit
// field limits kg to 0 through 327.675.
inline QByteArray scaleFrame(double kg, bool stable, quint16 impedance = 0) {
    QByteArray bytes(13, '\0');
    bytes[1] = char(stable ? 0x20 : 0x00);
    const auto raw = quint16(std::lround(kg * 200.0));
    bytes[9] = char(impedance & 0xFF);
    bytes[10] = char(impedance >> 8);
    bytes[11] = char(raw & 0xFF);
    bytes[12] = char(raw >> 8);
    return bytes;
}

inline ScaleAdvertisement scaleAd(double kg, bool stable, quint16 impedance = 0) {
    ScaleAdvertisement ad;
    ad.localName = QStringLiteral("MIBFS");
    ad.serviceUUIDs = {QStringLiteral("181B")};
    ad.serviceData.insert(QStringLiteral("181B"), scaleFrame(kg, stable, impedance));
    ad.rssi = -60;
    return ad;
}

// The scale area over the fake backend, a real settings file, a clock and
// timers the test moves, and the fake radio.
struct ScaleWorld : BackendFixture {
    ManualClock clock{QDateTime::fromString(QStringLiteral("2026-03-04T07:00:00Z"), Qt::ISODate)};
    ManualScheduler scheduler{clock};
    std::unique_ptr<UserDefaults> defaults =
        std::make_unique<UserDefaults>(sandbox.path(QStringLiteral("settings.cbor")));
    FakeScaleRadio* radio = nullptr;
    std::unique_ptr<ScaleScreens> screens;
    const QUuid scale = QUuid(QStringLiteral("11111111-2222-4333-8444-555555555555"));

    ScaleWorld() { build(); }

    // Over the fake radio, or over `other` (then `radio` is null).
    void build(std::unique_ptr<ScaleRadio> other = nullptr) {
        // The old screens go first, taking their radio with them; references obtained from the
        // accessors before this call dangle afterwards.
        screens.reset();
        radio = nullptr;
        if (!other) {
            auto fake = std::make_unique<FakeScaleRadio>();
            // The raw pointer is taken before ownership moves into the services, and stays usable
            // until the next build().
            radio = fake.get();
            other = std::move(fake);
        }
        ScaleScreens::Services services;
        services.api = &api;
        services.mutations = &mutations;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.scheduler = &scheduler;
        services.radio = std::move(other);
        screens = std::make_unique<ScaleScreens>(std::move(services));
    }

    ScaleSyncCoordinator& coordinator() { return screens->coordinator(); }
    ScaleBindingStore& bindings() { return screens->bindings(); }
    ScalesStore& scales() { return screens->scales(); }
    ScaleLocalStore& local() { return screens->local(); }
    ScaleBLEManager& manager() { return screens->manager(); }

    // One reading of the scale, `afterMs` after the previous one.
    void reading(qint64 afterMs, double kg, bool stable, quint16 impedance = 0) {
        // Needs the fake radio. Time moves first, so timers due within the gap run before the
        // reading arrives.
        scheduler.advance(afterMs);
        radio->advertise(scale, scaleAd(kg, stable, impedance));
    }
};
