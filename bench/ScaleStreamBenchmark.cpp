#include "scale/BluetoothScaleRadio.h"
#include "scale/ScaleDriver.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

// 100,000 recorded advertisements, one in ten from a body-composition scale
// and the rest from other devices nearby (headphones, watches, tags), through
// what the scale manager does with each: the driver registry's recognition
// from the device description, the adapter's reading of the advertisements a
// driver claims and the parse of the 181B frame. The floor in the same run looks up "181B" in each
// advertisement's service data and nothing else. The path should stay within three times the floor.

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

void BM_ScaleStream(benchmark::State& state) {
    const QList<QBluetoothDeviceInfo> infos = recorded();
    ScaleDriverRegistry registry;
    registry.registerDriver(std::make_shared<XiaomiMibfsDriver>());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        int readings = 0;
        for (const QBluetoothDeviceInfo& info : infos) {
            const ScaleDriver* driver = registry.match(BluetoothAdvertisementSigns(info));
            if (!driver)
                continue;
            const ScaleAdvertisement ad = scaleAdvertisement(info);
            for (auto it = ad.serviceData.constBegin(); it != ad.serviceData.constEnd(); ++it) {
                if (driver->parse({ScaleFrame::Origin::advertisement, it.key(), {}, it.value()},
                                  now))
                    ++readings;
            }
        }
        benchmark::DoNotOptimize(readings);
    }
    state.SetItemsProcessed(state.iterations() * kAdvertisements);
}
BENCHMARK(BM_ScaleStream)->Unit(benchmark::kMillisecond);

void BM_ScaleStreamFloor(benchmark::State& state) {
    const QList<QBluetoothDeviceInfo> infos = recorded();
    const QBluetoothUuid bodyComposition(quint16(0x181B));
    for (auto _ : state) {
        int frames = 0;
        for (const QBluetoothDeviceInfo& info : infos) {
            if (!info.serviceData(bodyComposition).isEmpty())
                ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * kAdvertisements);
}
BENCHMARK(BM_ScaleStreamFloor)->Unit(benchmark::kMillisecond);

} // namespace
