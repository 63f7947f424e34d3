/*
 * Checks the steps from raw Bluetooth data to a scale reading, using plain values with no radio
 * and no event loop. A device description becomes a ScaleAdvertisement, whose 181B service data
 * goes into a ScaleFrame that the driver parses together with a time given by the caller.
 * Recognition is separate and looser than parsing: several signs mark a device as a scale, but a
 * weight is read from an advertised 181B block alone among the sources tried here. The registry
 * recognises a device either from its description or from the advertisement made of it, and both
 * must agree.
 */
#include "scale/ScaleDriver.h"

#include "scale/BluetoothScaleRadio.h"
#include "scale/ScaleTypes.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>

#include <gtest/gtest.h>

namespace {

// Passed in as the time of each reading, so takenAt can be compared exactly instead of with the
// system clock.
const QDateTime moment = QDateTime::fromString(QStringLiteral("2026-03-04T07:15:30Z"), Qt::ISODate);

// Builds a scale frame: two control bytes, the impedance in bytes 9 and 10 and the raw weight in
// bytes 11 and 12, both low byte first; the rest stays zero. A raw weight of 14000 is 0x36B0, so
// byte 11 is B0 and byte 12 is 36. A size of 12 keeps the impedance but has no room for the
// weight, and the size must be at least 2 because the control bytes are written unconditionally.
QByteArray frame(quint8 control0, quint8 control1, quint16 impedance, quint16 raw, int size = 13) {
    QByteArray bytes(size, '\0');
    bytes[0] = char(control0);
    bytes[1] = char(control1);
    if (size >= 11) {
        bytes[9] = char(impedance & 0xFF);
        bytes[10] = char(impedance >> 8);
    }
    if (size >= 13) {
        bytes[11] = char(raw & 0xFF);
        bytes[12] = char(raw >> 8);
    }
    return bytes;
}

// Makes a new driver for each call, so no case can depend on a frame parsed before it.
std::optional<ScaleReading> parse(const QByteArray& payload,
                                  const QString& service = QStringLiteral("181B")) {
    return XiaomiMibfsDriver().parse({ScaleFrame::Origin::advertisement, service, {}, payload},
                                     moment);
}

} // namespace

TEST(ScaleDriverTest, WeightFramesParseInKilogramsAndPoundsWithTheRangeTestedBeforeRounding) {
    struct Case {
        const char* what;
        quint8 control0;
        quint16 raw;
        std::optional<double> kg;
    };
    // Bit 0 of the first control byte chooses pounds. Kilograms are raw / 200: 14000 gives 70.00.
    // Pounds are raw / 100, then converted: 15432 is 154.32 lb, or 69.998 kg, which rounds to
    // 70.00. The limits of 10 and 300 kg apply to the unrounded weight: 1999 is 9.995 kg and 2204
    // is about 9.997 kg, and both are refused although they would round to 10.00, while 2205 is
    // about 10.002 kg and passes.
    const Case cases[] = {
        {"kg 14000", 0x02, 14000, 70.00},        {"kg 2000", 0x02, 2000, 10.00},
        {"kg 1999", 0x02, 1999, std::nullopt},   {"kg 60000", 0x02, 60000, 300.00},
        {"kg 60001", 0x02, 60001, std::nullopt}, {"lb 15432", 0x03, 15432, 70.00},
        {"lb 2204", 0x03, 2204, std::nullopt},   {"lb 2205", 0x03, 2205, 10.00},
    };
    for (const Case& c : cases) {
        const auto reading = parse(frame(c.control0, 0x00, 0, c.raw));
        // Stops the test when a reading is missing, since the lines below look inside it.
        ASSERT_EQ(reading.has_value(), c.kg.has_value()) << c.what;
        if (c.kg) {
            EXPECT_DOUBLE_EQ(reading->weightKg, *c.kg) << c.what;
            EXPECT_EQ(reading->takenAt, moment);
        }
    }
}

TEST(ScaleDriverTest, ControlBitsImpedanceAndFrameShape) {
    EXPECT_FALSE(parse(frame(0x02, 0x80, 0, 14000)).has_value()) << "bit 7: no usable weight";
    // Bit 5 of the second control byte marks a settled weight; without it the frame still gives a
    // reading.
    EXPECT_TRUE(parse(frame(0x02, 0x20, 0, 14000))->isStabilized);
    EXPECT_FALSE(parse(frame(0x02, 0x00, 0, 14000))->isStabilized);

    // An impedance of 0 or of 0xFFFF means none was measured, so the reading has no body part at
    // all rather than one holding that number.
    EXPECT_FALSE(parse(frame(0x02, 0x20, 0, 14000))->body.has_value());
    EXPECT_FALSE(parse(frame(0x02, 0x20, 0xFFFF, 14000))->body.has_value());
    BodyComposition expected;
    expected.impedanceOhms = 500;
    // Compares the whole structure, so the driver must leave each field other than the impedance
    // absent.
    EXPECT_EQ(parse(frame(0x02, 0x20, 500, 14000))->body, expected);

    // Thirteen bytes are a minimum, not an exact length: 12 are refused and a longer frame is
    // still read.
    EXPECT_FALSE(parse(frame(0x02, 0x20, 500, 14000, 12)).has_value());
    EXPECT_TRUE(parse(frame(0x02, 0x20, 500, 14000, 14)).has_value());
    // 181D is enough to recognise a scale but not to read a weight from. The comparison is also
    // case sensitive, so a caller has to pass the upper-case form that scaleUuidText gives.
    EXPECT_FALSE(parse(frame(0x02, 0x20, 500, 14000), QStringLiteral("181D")).has_value());
    EXPECT_FALSE(parse(frame(0x02, 0x20, 500, 14000), QStringLiteral("181b")).has_value());
    // The same service and a full-length frame give nothing when they come from a characteristic
    // instead of an advertisement.
    EXPECT_FALSE(XiaomiMibfsDriver()
                     .parse({ScaleFrame::Origin::characteristic, QStringLiteral("181B"),
                             QStringLiteral("2A9C"), frame(0x02, 0x20, 0, 14000)},
                            moment)
                     .has_value());
}

TEST(ScaleDriverTest, RecognitionBySignsOfTheScale) {
    struct Case {
        const char* what;
        ScaleAdvertisement ad;
        bool recognized;
    };
    const auto withServices = [](QStringList uuids) {
        ScaleAdvertisement ad;
        ad.serviceUUIDs = uuids;
        return ad;
    };
    const auto named = [](const QString& name) {
        ScaleAdvertisement ad;
        ad.localName = name;
        return ad;
    };
    ScaleAdvertisement data;
    // Three bytes are too few for a weight; the key by itself is the sign, and its lower case does
    // not matter here.
    data.serviceData.insert(QStringLiteral("fe95"), QByteArray(3, '\0'));
    ScaleAdvertisement company;
    company.manufacturerData = QByteArray::fromHex("5701ffee");
    ScaleAdvertisement otherCompany;
    otherCompany.manufacturerData = QByteArray::fromHex("4c00");
    // Each recognised case carries a single sign, so each sign has to be enough alone. Matching
    // ignores case but does not shorten a UUID written in full; that is done earlier, when the
    // device description is converted.
    const Case cases[] = {
        {"181B", withServices({QStringLiteral("181B")}), true},
        {"181d lower case", withServices({QStringLiteral("181d")}), true},
        {"service data key fe95", data, true},
        {"long form is not brought here", withServices({QStringLiteral("0000181B-0000-1000")}),
         false},
        {"company 0x0157", company, true},
        {"another company", otherCompany, false},
        {"Mi Smart Scale 2", named(QStringLiteral("Mi Smart Scale 2")), true},
        {"mibfs inside", named(QStringLiteral("my-mibfs-01")), true},
        {"MIBCS", named(QStringLiteral("MIBCS")), true},
        {"MI-SCALE (hyphen)", named(QStringLiteral("MI-SCALE")), false},
        {"headphones", named(QStringLiteral("Headphones")), false},
        {"nothing", ScaleAdvertisement{}, false},
    };
    const XiaomiMibfsDriver driver;
    for (const Case& c : cases)
        EXPECT_EQ(driver.matches(c.ad), c.recognized) << c.what;
}

TEST(ScaleDriverTest, AdvertisementValuesAndUuidTextForms) {
    ScaleAdvertisement ad;
    ad.serviceUUIDs = {QStringLiteral("181b")};
    ad.serviceData.insert(QStringLiteral("181B"), QByteArray(13, '\0'));
    // The set joins the listed services with the service data keys in upper case, so 181b and 181B
    // become one entry.
    EXPECT_EQ(ad.allServiceUUIDs(), QSet<QString>{QStringLiteral("181B")});
    EXPECT_EQ(ad.companyID(), std::nullopt);
    ad.manufacturerData = QByteArray::fromHex("57");
    EXPECT_EQ(ad.companyID(), std::nullopt);
    ad.manufacturerData = QByteArray::fromHex("5701ff");
    EXPECT_EQ(ad.companyID(), quint16(0x0157));

    // Short UUIDs keep their short form, four or eight upper-case digits, and a full one loses its
    // braces. The driver compares against these forms.
    EXPECT_EQ(scaleUuidText(QBluetoothUuid(quint16(0x181B))), QStringLiteral("181B"));
    EXPECT_EQ(scaleUuidText(QBluetoothUuid(quint32(0x1234ABCD))), QStringLiteral("1234ABCD"));
    const QUuid custom(QStringLiteral("{7b0e2c9a-3f51-4c7e-9d1a-52c4e8a61f30}"));
    EXPECT_EQ(scaleUuidText(custom), QStringLiteral("7B0E2C9A-3F51-4C7E-9D1A-52C4E8A61F30"));

    EXPECT_TRUE(ScaleCapabilities{}.wireNames().isEmpty());
    EXPECT_EQ((ScaleCapabilities{ScaleCapabilities::weight | ScaleCapabilities::bodyComposition})
                  .wireNames(),
              (QStringList{QStringLiteral("weight"), QStringLiteral("body_composition")}));

    ScaleReading a{80.0, std::nullopt, true, moment};
    ScaleReading b = a;
    b.takenAt = moment.addMSecs(1);
    EXPECT_NE(a, b);
    b = a;
    b.body = BodyComposition{};
    EXPECT_NE(a, b) << "no body differs from a body with every field absent";
}

TEST(ScaleDriverTest, DeviceInfoBecomesTheAdvertisementTheDriversRead) {
    QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("C8:47:8C:00:11:22")),
                              QStringLiteral("MIBFS"), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setServiceUuids({QBluetoothUuid(quint16(0x181B)),
                          QBluetoothUuid(QStringLiteral("7b0e2c9a-3f51-4c7e-9d1a-52c4e8a61f30"))});
    info.setServiceData(QBluetoothUuid(quint16(0x181B)), frame(0x02, 0x20, 500, 16000));
    // Qt keeps the company id apart from the bytes that follow it, while the advertisement holds
    // both in one array. The conversion puts the id back, low byte first: 0x0157 and ab become 57
    // 01 ab.
    info.setManufacturerData(0x0157, QByteArray::fromHex("ab"));
    info.setRssi(-61);

    const ScaleAdvertisement ad = scaleAdvertisement(info);
    EXPECT_EQ(ad.localName, QStringLiteral("MIBFS"));
    EXPECT_EQ(ad.serviceUUIDs,
              (QStringList{QStringLiteral("181B"),
                           QStringLiteral("7B0E2C9A-3F51-4C7E-9D1A-52C4E8A61F30")}));
    EXPECT_EQ(ad.serviceData.keys(), QStringList{QStringLiteral("181B")});
    EXPECT_EQ(ad.manufacturerData, QByteArray::fromHex("5701ab")) << "company id back in front";
    EXPECT_EQ(ad.companyID(), quint16(0x0157));
    EXPECT_EQ(ad.rssi, -61);
    const auto reading = XiaomiMibfsDriver().parse(
        {ScaleFrame::Origin::advertisement, QStringLiteral("181B"), {}, ad.serviceData.first()},
        moment);
    ASSERT_TRUE(reading);
    EXPECT_DOUBLE_EQ(reading->weightKg, 80.0);

    // A MAC address gives the same identifier each time, another address another.
    EXPECT_EQ(scalePeripheralId(info), scalePeripheralId(info));
    QBluetoothDeviceInfo other(QBluetoothAddress(QStringLiteral("C8:47:8C:00:11:23")),
                               QStringLiteral("MIBFS"), 0);
    EXPECT_NE(scalePeripheralId(info), scalePeripheralId(other));
    EXPECT_FALSE(scalePeripheralId(info).isNull());

    QBluetoothDeviceInfo bare(QBluetoothAddress(QStringLiteral("00:11:22:33:44:55")), QString(), 0);
    const ScaleAdvertisement empty = scaleAdvertisement(bare);
    // An empty device name becomes an absent one, not an empty string.
    EXPECT_FALSE(empty.localName);
    EXPECT_TRUE(empty.serviceUUIDs.isEmpty());
    EXPECT_TRUE(empty.serviceData.isEmpty());
    EXPECT_FALSE(empty.manufacturerData);
}

TEST(ScaleDriverTest, DeviceDescriptionsAreRecognisedAsTheirReadAdvertisements) {
    // The registry asks the device description directly; it must come to
    // what the driver says of the advertisement read from it.
    struct Case {
        const char* what;
        QBluetoothDeviceInfo info;
        bool recognized;
    };
    const auto device = [](const QString& name) {
        return QBluetoothDeviceInfo(QBluetoothAddress(QStringLiteral("C8:47:8C:00:11:22")), name,
                                    0);
    };
    QBluetoothDeviceInfo listed = device({});
    listed.setServiceUuids({QBluetoothUuid(quint16(0x110B)), QBluetoothUuid(quint16(0x181D))});
    QBluetoothDeviceInfo dataKey = device({});
    dataKey.setServiceData(QBluetoothUuid(quint16(0xFE95)), QByteArray(3, '\0'));
    // This is 181B written out on the Bluetooth base UUID, so it is the same service. The next one
    // differs in its last digit (fc for fb) and is therefore an unrelated 128-bit UUID.
    QBluetoothDeviceInfo longForm = device({});
    longForm.setServiceUuids(
        {QBluetoothUuid(QStringLiteral("0000181b-0000-1000-8000-00805f9b34fb"))});
    QBluetoothDeviceInfo outsideBase = device({});
    outsideBase.setServiceUuids(
        {QBluetoothUuid(QStringLiteral("0000181b-0000-1000-8000-00805f9b34fc"))});
    // The low 16 bits are 181B, so a comparison that cut the value down to 16 bits would wrongly
    // match.
    QBluetoothDeviceInfo wideUuid = device({});
    wideUuid.setServiceUuids({QBluetoothUuid(quint32(0x0001181B))});
    QBluetoothDeviceInfo company = device({});
    company.setManufacturerData(0x0157, QByteArray::fromHex("ab"));
    QBluetoothDeviceInfo otherCompany = device(QStringLiteral("Watch"));
    otherCompany.setManufacturerData(0x004C, QByteArray::fromHex("0215"));
    otherCompany.setServiceData(QBluetoothUuid(quint16(0xFE9F)), QByteArray(8, '\1'));
    // In AMAZAMAZFIT the first AMAZ is followed by another A instead of FIT, so a search that does
    // not go back after a partial match would miss the name.
    const Case cases[] = {
        {"181D listed after another", listed, true},
        {"FE95 keys service data only", dataKey, true},
        {"181B written in full", longForm, true},
        {"181B outside the base range", outsideBase, false},
        {"32-bit 0001181B", wideUuid, false},
        {"company 0x0157", company, true},
        {"another company, name and data", otherCompany, false},
        {"mi smart scale in lower case", device(QStringLiteral("mi smart scale 2")), true},
        {"xiaomi late in the name", device(QStringLiteral("Body by XiaoMi")), true},
        {"amazfit after a false start", device(QStringLiteral("AMAZAMAZFIT")), true},
        {"MI-SCALE", device(QStringLiteral("MI-SCALE")), false},
        {"headphones", device(QStringLiteral("Headphones")), false},
        {"nothing", device({}), false},
    };
    ScaleDriverRegistry registry;
    registry.registerDriver(std::make_shared<XiaomiMibfsDriver>());
    for (const Case& c : cases) {
        EXPECT_EQ(registry.match(BluetoothAdvertisementSigns(c.info)) != nullptr, c.recognized)
            << c.what;
        EXPECT_EQ(registry.match(scaleAdvertisement(c.info)) != nullptr, c.recognized) << c.what;
    }
}

TEST(ScaleDriverTest, RegistryKeepsOrderAndOneDriverPerId) {
    ScaleDriverRegistry registry;
    ScaleAdvertisement ad;
    ad.serviceUUIDs = {QStringLiteral("181B")};
    EXPECT_EQ(registry.match(ad), nullptr);
    EXPECT_EQ(registry.driver(QStringLiteral("xiaomi_mibfs")), nullptr);
    registry.registerDriver(std::make_shared<XiaomiMibfsDriver>());
    // A second driver with the same id does not add an entry. Which of the two instances stays is
    // not fixed here.
    registry.registerDriver(std::make_shared<XiaomiMibfsDriver>());
    EXPECT_EQ(registry.count(), 1);
    ASSERT_NE(registry.match(ad), nullptr);
    EXPECT_EQ(registry.match(ad)->id(), QStringLiteral("xiaomi_mibfs"));
    // Driver ids are compared exactly, unlike the signs of an advertisement.
    EXPECT_EQ(registry.driver(QStringLiteral("XIAOMI_MIBFS")), nullptr);
}
