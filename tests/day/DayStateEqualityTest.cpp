/*
 * Checks equality of days together with the encoder, since each is used to test the other. One
 * test changes the fixture leaf by leaf and expects a different day each time; the others cover
 * list order, map order, none against zero, and Unicode forms. The encoder tests then write a day
 * to JSON and read it back, including input that was only accepted through defaults and fallbacks.
 * What is written need not match such input, but decoding it again must give the same day.
 */
#include "day/DayState.h"
#include "day/DayStateFixture.h"
#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A value of the same JSON kind that differs from `value`.
QJsonValue changed(const QJsonValue& value) {
    // Keeping the JSON kind matters: a value of another kind could be dropped by the decoder, and
    // the day would then differ without the new value having been read.
    switch (value.type()) {
    case QJsonValue::Bool:
        return !value.toBool();
    case QJsonValue::Double:
        // Adding 1 keeps whole numbers whole, so 1450 becomes 1451 and still decodes as an
        // integer.
        return value.toDouble() + 1;
    case QJsonValue::String:
        return value.toString() + u'x';
    default:
        // Among the scalar leaves only null gets here, and it becomes the number 1.
        return 1;
    }
}

DayState roundTripped(const DayState& state) {
    // Goes through encoded bytes and the parser, so the text form is covered as well as the object
    // in between.
    return JsonReader::parse(JsonWriter::encode(state.toJson())).read<DayState>();
}

} // namespace

// Decoding reads every member and equality compares every member: changing any
// one scalar anywhere in the fixture gives a different day.
TEST(DayStateEqualityTest, EveryMemberTakesPart) {
    const QJsonObject fixture = dayStateFixtureObject();
    const DayState base = decodeDayState(fixture);
    // Needed for the checks below to mean anything: if two decodes of the same input already
    // differed, each inequality would hold trivially.
    EXPECT_EQ(decodeDayState(fixture), base);
    int leaves = 0;
    forEachLeaf(fixture, QString(), [&](const QString& path, const QJsonValue& value) {
        ++leaves;
        // Builds a changed copy; the fixture being walked stays as it was.
        const QJsonValue mutated = withValueAt(fixture, path.split(u'/'), changed(value));
        EXPECT_NE(decodeDayState(mutated), base) << path.toStdString();
    });
    // Guards against a walk that visits too little, where the loop would pass without proving
    // much.
    EXPECT_GT(leaves, 150);
}

TEST(DayStateEqualityTest, ListsKeepOrderMapsDoNotNoneIsNotZero) {
    const DayState base = dayStateFixture();

    DayState reordered = base;
    // The same two slots in another order make a different day.
    std::swap((*reordered.slots_)[0], (*reordered.slots_)[1]);
    EXPECT_NE(reordered, base);

    // Same pairs, written in the other order.
    const DayState remapped = decodeDayState(fixtureWith(
        QStringLiteral("toolDisplay"),
        QJsonDocument::fromJson(R"({"searchFoods": "row", "proposeMealPlan": "card"})").object()));
    EXPECT_EQ(remapped, base);

    DayState renamedKey = base;
    renamedKey.toolDisplay->remove(QStringLiteral("searchFoods"));
    // Size and values match the original and only one key differs, so this fails if keys are left
    // out of the comparison.
    renamedKey.toolDisplay->insert(QStringLiteral("searchFood"), QStringLiteral("row"));
    EXPECT_NE(renamedKey, base);

    DayState none = base;
    none.remainingKcal.reset();
    DayState zero = base;
    zero.remainingKcal = 0.0;
    EXPECT_NE(none, zero);

    DayState negativeZero = base;
    negativeZero.remainingKcal = -0.0;
    // The two zeros have different bits but compare equal as doubles, so a bitwise comparison
    // would break this.
    EXPECT_EQ(negativeZero, zero);
}

TEST(DayStateEqualityTest, CanonicallyEquivalentTextIsEqual) {
    DayState composed = dayStateFixture();
    DayState decomposed = composed;
    composed.plan->entries[0].food.name = QStringLiteral("Caf\u00e9 latte");
    decomposed.plan->entries[0].food.name = QStringLiteral("Cafe\u0301 latte");
    // One text has a single accented letter, the other a plain e followed by a combining accent.
    // QString compares code units and would call them different, so equality of days has to treat
    // canonically equivalent text as the same.
    EXPECT_EQ(composed, decomposed);
    (*composed.toolDisplay)[QStringLiteral("caf\u00e9")] = QStringLiteral("card");
    (*decomposed.toolDisplay)[QStringLiteral("cafe\u0301")] = QStringLiteral("card");
    // The same rule holds for map keys, not just for values.
    EXPECT_EQ(composed, decomposed);
}

TEST(DayStateEqualityTest, EncoderWritesBackWhatTheDecoderRead) {
    // The fixture is already in written form, so it comes back key for key.
    const DayState base = dayStateFixture();
    // Compares with the object the day was decoded from, so an additional, missing or altered key
    // fails here.
    EXPECT_EQ(QJsonValue(base.toJson()), QJsonValue(dayStateFixtureObject()));
    EXPECT_EQ(roundTripped(base), base);

    // Defaults and fallback cases are written so that they read back as themselves.
    const DayState lenient = decodeDayState(QJsonDocument::fromJson(R"({
        "streak": {"current": 1},
        "slots": [{"slotId": "a", "slotType": "nap", "state": "paused",
                   "trainingBinding": {"kind": "mood"}},
                  {"slotId": "b", "slotType": "meal"}],
        "activeTargetSource": "manual",
        "checkupFieldDefs": {"source": "coach", "fields": [
            {"key": "trained", "inputKind": "yesNo",
             "trainingLink": {"typeId": "tt-str", "typeName": "Strength"}}]},
        "sheetSync": {"connected": false, "state": "syncing"}
    })")
                                                .object());
    const QJsonObject written = lenient.toJson();
    const QJsonObject slot = written[QStringLiteral("slots")].toArray().at(0).toObject();
    // The original text "nap" is not kept; the fallback case is written under its own name, which
    // must read back as the same case.
    EXPECT_EQ(slot[QStringLiteral("slotType")], QStringLiteral("unknown"));
    EXPECT_EQ(slot[QStringLiteral("state")], QStringLiteral("unknown"));
    EXPECT_EQ(slot[QStringLiteral("name")], QString());
    EXPECT_EQ(written[QStringLiteral("slots")].toArray().at(1).toObject()[QStringLiteral("state")],
              QStringLiteral("upcoming"));
    EXPECT_EQ(written[QStringLiteral("activeTargetSource")], QStringLiteral("default"));
    const QJsonObject field = written[QStringLiteral("checkupFieldDefs")]
                                  .toObject()[QStringLiteral("fields")]
                                  .toArray()
                                  .at(0)
                                  .toObject();
    EXPECT_EQ(field[QStringLiteral("label")], QStringLiteral("trained"));
    EXPECT_EQ(field[QStringLiteral("inputKind")], QStringLiteral("unknown"));
    EXPECT_EQ(field[QStringLiteral("required")], false);
    const QJsonObject link = field[QStringLiteral("trainingLink")].toObject();
    // The single keys are written in list form, and the absent category gets no key.
    EXPECT_EQ(
        link,
        QJsonDocument::fromJson(R"({"typeIds": ["tt-str"], "typeNames": ["Strength"]})").object());
    EXPECT_EQ(written[QStringLiteral("sheetSync")].toObject()[QStringLiteral("state")],
              QStringLiteral("unknown"));
    // The input had current 1 but no longest, so the whole streak fell back to zeros and the 1 is
    // gone.
    EXPECT_EQ(written[QStringLiteral("streak")].toObject(),
              QJsonDocument::fromJson(R"({"current": 0, "longest": 0})").object());
    EXPECT_EQ(roundTripped(lenient), lenient);
}

TEST(DayStateEqualityTest, AnEmptyDayWritesOnlyItsAlwaysPresentKeys) {
    const QJsonObject written = DayState().toJson();
    // QJsonObject returns its keys sorted, so the expected names are in alphabetical order.
    EXPECT_EQ(written.keys(),
              (QStringList{QStringLiteral("availableTargetTypes"), QStringLiteral("frequentFoods"),
                           QStringLiteral("streak")}));
    const QByteArray bytes = JsonWriter::encode(dayStateFixture().toJson());
    EXPECT_EQ(bytes.count("null"), 1); // the one JSON null inside dailyMicros
}
