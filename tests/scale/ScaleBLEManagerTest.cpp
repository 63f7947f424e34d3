/*
 * Drives the Bluetooth manager with radio states and advertisements sent by hand, and checks its
 * lists, its log lines and the readings it hands on. The checks follow each radio call directly,
 * so its effect must be in place when the call returns. A scan needs both a wish, set by
 * setWantsScan, and a powered-on radio; startScan with either missing starts nothing. What is
 * heard goes into two lists, nearby devices and discovered scales, which a new scan empties, while
 * readings go to one listener.
 */
#include "ScaleWorld.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString category = QStringLiteral("com.kolvane.app.ScaleBLE");

// The number fills the last group in decimal, padded to twelve digits: device(7) ends in
// 000000000007. The same number gives the same identifier, so a second advert from device(0)
// counts as the same device.
QUuid device(int n) {
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

ScaleAdvertisement named(const QString& name) {
    ScaleAdvertisement ad;
    ad.localName = name;
    return ad;
}

} // namespace

TEST(ScaleBLEManagerTest, AScanWishedForWhileOffStartsAtPowerOnAndSurvivesPowerOff) {
    ScaleWorld world;
    world.radio->setState(ScaleRadio::State::poweredOff);
    LogCapture logs;
    ScaleBLEManager& manager = world.manager();
    manager.setWantsScan(true);
    manager.startScan();
    EXPECT_FALSE(manager.isScanning());
    EXPECT_TRUE(logs.texts(category).contains(
        QStringLiteral("scan deferred until poweredOn (state=poweredOff)")));

    world.radio->setState(ScaleRadio::State::poweredOn);
    EXPECT_TRUE(manager.isScanning());
    // The startScan made while the radio was off is carried out by the power change itself, and
    // once; nothing calls startScan again here.
    EXPECT_EQ(world.radio->scansStarted, 1);
    EXPECT_TRUE(logs.texts(category).contains(QStringLiteral("scanning started")));
    world.radio->advertise(device(1), named(QStringLiteral("Headphones")));
    EXPECT_EQ(manager.nearbyDevices().size(), 1);

    // Off during a scan: the wish stays and the scan comes back, lists emptied.
    world.radio->setState(ScaleRadio::State::poweredOff);
    EXPECT_FALSE(manager.isScanning());
    EXPECT_TRUE(manager.wantsScan());
    EXPECT_EQ(manager.nearbyDevices().size(), 1) << "the lists outlive the scan";
    world.radio->setState(ScaleRadio::State::resetting);
    EXPECT_EQ(manager.state(), ScaleBLEManager::BluetoothState::unknown);
    world.radio->setState(ScaleRadio::State::poweredOn);
    EXPECT_TRUE(manager.isScanning());
    // After power-off the list still held one entry, so it is the start of the new scan that
    // empties it.
    EXPECT_TRUE(manager.nearbyDevices().isEmpty());

    // Starting again while scanning changes nothing; stopping clears the wish.
    world.radio->advertise(device(2), named(QStringLiteral("Watch")));
    // A restart would have emptied the list, so the Watch still being there shows that this call
    // left the running scan as it was.
    manager.startScan();
    EXPECT_EQ(manager.nearbyDevices().size(), 1);
    manager.stopScan();
    EXPECT_FALSE(manager.wantsScan());
    EXPECT_FALSE(manager.isScanning());
    logs.clear();
    manager.stopScan();
    EXPECT_TRUE(logs.texts(category).isEmpty());
    manager.startScan();
    EXPECT_FALSE(manager.isScanning()) << "no wish, no scan";
}

TEST(ScaleBLEManagerTest, ListsKeepFirstSightingsUpToTheCapWhileReadingsFlowPastIt) {
    ScaleWorld world;
    LogCapture logs;
    ScaleBLEManager& manager = world.manager();
    QList<ScaleBLEManager::ScaleReadingEvent> events;
    manager.setOnReading([&](const ScaleBLEManager::ScaleReadingEvent& e) { events << e; });
    manager.setWantsScan(true);
    manager.startScan();

    // First heard without a name: the name stays "(unnamed)", only rssi follows.
    world.radio->advertise(device(0), ScaleAdvertisement{});
    ScaleAdvertisement later = named(QStringLiteral("Kettle"));
    later.rssi = -40;
    world.radio->advertise(device(0), later);
    EXPECT_EQ(manager.nearbyDevices().first().name, QStringLiteral("(unnamed)"));
    EXPECT_EQ(manager.nearbyDevices().first().rssi, -40);
    // device(0) already holds one place, so 39 more fill the cap of 40 exactly.
    for (int n = 1; n < ScaleBLEManager::nearbyCap; ++n)
        world.radio->advertise(device(n), named(QStringLiteral("Device %1").arg(n)));
    ASSERT_EQ(manager.nearbyDevices().size(), 40);
    logs.clear();

    // The 41st device is a scale: not listed nearby, but discovered and read.
    ScaleAdvertisement ad = scaleAd(72.5, true, 500);
    // The two frames differ, 72.5 under 181B and 99 under FE95, so the weight in the event tells
    // which block was read. The bytes 57 01 are the company id 0x0157, low byte first.
    ad.manufacturerData = QByteArray::fromHex("5701");
    ad.serviceData.insert(QStringLiteral("FE95"), scaleFrame(99, true));
    world.radio->advertise(world.scale, ad);
    EXPECT_EQ(manager.nearbyDevices().size(), 40);
    ASSERT_EQ(manager.discovered().size(), 1);
    EXPECT_EQ(manager.discovered().first().displayName, QStringLiteral("MIBFS"));
    EXPECT_EQ(manager.discovered().first().driverID, QStringLiteral("xiaomi_mibfs"));
    ASSERT_EQ(events.size(), 1) << "only the 181B block reads";
    EXPECT_DOUBLE_EQ(events.first().reading.weightKg, 72.5);
    EXPECT_EQ(events.first().peripheralID, world.scale);
    EXPECT_EQ(events.first().reading.takenAt, world.clock.now());
    QStringList lines = logs.texts(category);
    // A device past the cap gets no advert line, as it never enters the nearby list, yet it is
    // still logged as a discovered scale.
    EXPECT_FALSE(std::any_of(lines.cbegin(), lines.cend(), [](const QString& l) {
        return l.startsWith(QLatin1String("advert:"));
    }));
    EXPECT_TRUE(lines.contains(QStringLiteral("discovered scale xiaomi_mibfs (%1)")
                                   .arg(world.scale.toString(QUuid::WithoutBraces).toUpper())));

    // Repeats are not de-duplicated.
    world.radio->advertise(world.scale, ad);
    EXPECT_EQ(events.size(), 2);

    // A new scan starts from empty lists; the advert line names the company.
    manager.stopScan();
    manager.setWantsScan(true);
    manager.startScan();
    EXPECT_TRUE(manager.discovered().isEmpty());
    logs.clear();
    world.radio->advertise(world.scale, ad);
    world.radio->advertise(device(7), named(QStringLiteral("Watch")));
    lines = logs.texts(category);
    EXPECT_TRUE(lines.contains(
        QStringLiteral("advert: name=MIBFS uuids=181B,FE95 company=0x0157 recognized=true")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("advert: name=Watch uuids= company=— recognized=false")));

    // With no listener, readings are parsed and dropped.
    manager.setOnReading({});
    world.radio->advertise(world.scale, ad);
    // Two readings before the restart and one after it make three; the last advert adds none.
    EXPECT_EQ(events.size(), 3);
}
