#include "scale/BluetoothScaleRadio.h"
#include "scale/ScaleDriver.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// 100,000 recorded advertisements, one in ten from a body-composition scale
// and the rest from other devices nearby (headphones, watches, tags), through
// what the scale manager does with each: the driver registry's recognition
// from the device description, the adapter's reading of the advertisements a
// driver claims and the parse of the 181B frame, against a floor in the same
// run that does the same jobs plainly. The path should stay within three
// times the floor.

namespace {

constexpr int kAdvertisements = 100'000;

QList<QBluetoothDeviceInfo> recorded() {
    QList<QBluetoothDeviceInfo> infos;
    infos.reserve(kAdvertisements);
    QByteArray frame(13, '\0');
    frame[1] = char(0x20);
    frame[9] = char(0xF4);
    frame[10] = char(0x01);
    for (int i = 0; i < kAdvertisements; ++i) {
        const quint64 mac = 0xC8478C000000ULL + quint64(i % 64);
        if (i % 10 == 0) {
            QBluetoothDeviceInfo scale(QBluetoothAddress(mac), QStringLiteral("MIBFS"), 0);
            scale.setServiceUuids({QBluetoothUuid(quint16(0x181B))});
            const auto raw = quint16(15000 + (i % 200));
            frame[11] = char(raw & 0xFF);
            frame[12] = char(raw >> 8);
            scale.setServiceData(QBluetoothUuid(quint16(0x181B)), frame);
            scale.setRssi(-55);
            infos.append(scale);
            continue;
        }
        QBluetoothDeviceInfo other(QBluetoothAddress(mac),
                                   i % 3 == 0 ? QStringLiteral("Headphones") : QString(), 0);
        other.setServiceUuids({QBluetoothUuid(quint16(0x110B)), QBluetoothUuid(quint16(0xFE2C))});
        other.setManufacturerData(quint16(0x004C), QByteArray::fromHex("0215aabbccdd"));
        if (i % 4 == 0)
            other.setServiceData(QBluetoothUuid(quint16(0xFE9F)), QByteArray(8, '\x01'));
        other.setRssi(-70);
        infos.append(other);
    }
    return infos;
}

// What the scale manager does with each advertisement: the registry's
// recognition, the adapter's reading and the driver's parse of the frames.
int throughTheDriver(const QList<QBluetoothDeviceInfo>& infos, const ScaleDriverRegistry& registry,
                     const QDateTime& now) {
    int readings = 0;
    for (const QBluetoothDeviceInfo& info : infos) {
        const ScaleDriver* driver = registry.match(BluetoothAdvertisementSigns(info));
        if (!driver)
            continue;
        const ScaleAdvertisement ad = scaleAdvertisement(info);
        for (auto it = ad.serviceData.constBegin(); it != ad.serviceData.constEnd(); ++it) {
            if (driver->parse({ScaleFrame::Origin::advertisement, it.key(), {}, it.value()}, now))
                ++readings;
        }
    }
    return readings;
}

// The floor: the same jobs written plainly against the Bluetooth record, with
// the checks a reading needs: a scale is recognised by its services, its
// maker or its name; its 181B frame must be long enough, not a removal, and
// in the weight range; the weight is converted from either unit and rounded,
// the impedance read, and the stabilised flag taken.
int plainly(const QList<QBluetoothDeviceInfo>& infos, const QDateTime& now) {
    static const QBluetoothUuid services[] = {QBluetoothUuid(quint16(0x181B)),
                                              QBluetoothUuid(quint16(0x181D)),
                                              QBluetoothUuid(quint16(0xFE95))};
    static const QLatin1String names[] = {
        QLatin1String("MIBFS"),          QLatin1String("MIBCS"),   QLatin1String("MI SCALE"),
        QLatin1String("MI_SCALE"),       QLatin1String("MI BODY"), QLatin1String("MI SMART SCALE"),
        QLatin1String("MI COMPOSITION"), QLatin1String("XIAOMI"),  QLatin1String("AMAZFIT")};
    const QBluetoothUuid bodyComposition(quint16(0x181B));
    int readings = 0;
    for (const QBluetoothDeviceInfo& info : infos) {
        const QList<QBluetoothUuid> uuids = info.serviceUuids();
        bool scale = false;
        for (const QBluetoothUuid& uuid : uuids)
            scale = scale || uuid == services[0] || uuid == services[1] || uuid == services[2];
        scale = scale || !info.manufacturerData(0x0157).isEmpty();
        if (!scale && !info.name().isEmpty()) {
            const QString name = info.name().toUpper();
            for (const QLatin1String& part : names)
                scale = scale || name.contains(part);
        }
        if (!scale)
            continue;
        const QByteArray frame = info.serviceData(bodyComposition);
        if (frame.size() < 13 || (quint8(frame[1]) & 0x80))
            continue;
        const auto raw = double(quint8(frame[11]) | quint8(frame[12]) << 8);
        const double kg = (quint8(frame[0]) & 0x01) ? raw / 100.0 * 0.45359237 : raw / 200.0;
        if (!(kg >= 10.0 && kg <= 300.0))
            continue;
        const double rounded = std::round(kg * 100.0) / 100.0;
        const int impedance = quint8(frame[9]) | quint8(frame[10]) << 8;
        const bool stabilized = (quint8(frame[1]) & 0x20) != 0;
        benchmark::DoNotOptimize(rounded);
        benchmark::DoNotOptimize(impedance);
        benchmark::DoNotOptimize(stabilized);
        benchmark::DoNotOptimize(now);
        ++readings;
    }
    return readings;
}

// Both in the same run; prints the path's time against the floor's. Goal:
// within three times the floor.
void BM_ScaleStream(benchmark::State& state) {
    const QList<QBluetoothDeviceInfo> infos = recorded();
    ScaleDriverRegistry registry;
    registry.registerDriver(std::make_shared<XiaomiMibfsDriver>());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 pathNs = 0;
    qint64 floorNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(throughTheDriver(infos, registry, now));
        pathNs += timer.nsecsElapsed();
        timer.start();
        benchmark::DoNotOptimize(plainly(infos, now));
        floorNs += timer.nsecsElapsed();
    }
    if (throughTheDriver(infos, registry, now) != plainly(infos, now))
        state.SkipWithError("the floor and the path read different weights");
    const double n = double(std::max<qint64>(1, state.iterations()));
    const double pathMs = pathNs / n / 1e6;
    const double floorMs = floorNs / n / 1e6;
    state.counters["path_ms"] = pathMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["path_per_floor"] = floorMs > 0 ? pathMs / floorMs : 0;
    state.SetItemsProcessed(state.iterations() * kAdvertisements);
    std::printf("scale stream: %.2f ms per 100,000 advertisements against a floor of %.2f ms "
                "(%.2f times; goal: at most 3)\n",
                pathMs, floorMs, floorMs > 0 ? pathMs / floorMs : 0);
    std::fflush(stdout);
}
BENCHMARK(BM_ScaleStream)->Unit(benchmark::kMillisecond);

} // namespace
