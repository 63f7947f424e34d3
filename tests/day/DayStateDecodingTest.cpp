/*
 * Checks how JSON text becomes a DayState and how far damage in the input spreads. The tests start
 * from one complete fixture, spot-check its decoded values, then change a single path at a time
 * and compare the whole decoded day with a copy edited by hand. Because that comparison covers the
 * complete object, a case fails both when the expected loss is missing and when another member
 * changes too. Only a root that is not an object makes the day itself throw; damage deeper down
 * ends at an optional member, a default or an unknown case.
 */
#include "day/DayState.h"
#include "day/DayStateFixture.h"
#include "net/DecodingError.h"
#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A QJsonDocument has an object or an array as its root, so a bare scalar is wrapped in a
// one-element array and taken out again: "hi" in quotes is parsed as a list holding that string,
// and at(0) returns it. The argument must be valid JSON text, which is why string values carry
// their own escaped quotes.
QJsonValue parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

} // namespace

TEST(DayStateDecodingTest, FixtureReadsEveryMember) {
    const DayState day = dayStateFixture();
    EXPECT_EQ(day.date, QStringLiteral("2024-03-09"));
    EXPECT_EQ(day.gender, DayGender::female);
    EXPECT_EQ(day.totals->kcal, 1450);
    EXPECT_EQ(day.streak.longest, 12);
    EXPECT_EQ(day.latestWeight->impedanceOhms, 512);
    // Stops the test here if the size is wrong, since the next lines index into the list.
    ASSERT_EQ(day.plan->entries.size(), 2);
    EXPECT_EQ(day.plan->entries[1].amountG, std::nullopt);
    EXPECT_EQ(day.plan->entries[0].food.micros->value(QStringLiteral("ironMg")), 4.3);
    // The daily micros keep values of mixed JSON kinds, so a null and a nested object both survive
    // decoding. Food micros are stricter: a null there costs the whole plan, as a case further
    // down shows.
    EXPECT_TRUE(day.micros->dailyMicros.value(QStringLiteral("iron")).isNull());
    EXPECT_EQ(day.micros->dailyMicros.value(QStringLiteral("sodium")).kind(),
              JSONValue::Kind::object);
    // The trailing underscore is needed because explicit is a C++ keyword. The JSON text is plain
    // "explicit".
    EXPECT_EQ(day.activeTargetSource, DayTypeSource::explicit_);
    EXPECT_EQ(day.availableTargetTypes.size(), 3);
    // Qt defines slots as a macro by default, hence the underscore on this member; the JSON key
    // stays "slots".
    ASSERT_EQ(day.slots_->size(), 3);
    EXPECT_EQ(day.slots_->at(2).trainingBinding->kind, DayTrainingBindingKind::type);
    EXPECT_EQ(day.catchUpSlots->at(0).state, DaySlotState::skipped);
    EXPECT_EQ(day.checkupFieldDefs->source, DayCheckupFieldSource::sheet);
    // The JSON spelling of this case is "yes-no", with a hyphen.
    EXPECT_EQ(day.checkupFieldDefs->fields[2].inputKind, DayCheckupInputKind::yesNo);
    EXPECT_EQ(day.checkupFieldDefs->fields[2].trainingLinkSuggestion->category,
              QStringLiteral("cardio"));
    EXPECT_EQ(day.checkupToday->slots_.size(), 2);
    EXPECT_EQ(day.sheetSync->state, DaySheetSyncState::ok);
    EXPECT_EQ(day.frequentFoods.size(), 1);
}

TEST(DayStateDecodingTest, OnlyANonObjectDocumentFails) {
    // Each body is valid JSON, so what is rejected is the kind of the root and not the syntax.
    for (const char* body : {"[]", "\"day\"", "42", "null", "true"})
        EXPECT_THROW(JsonReader::parse(body).read<DayState>(), DecodingError) << body;

    // No key is required at the top level: an empty object decodes without an exception and equals
    // a default-constructed day.
    const DayState empty = JsonReader::parse("{}").read<DayState>();
    EXPECT_EQ(empty, DayState());
    // The streak and the two lists below are not optional, so absence shows as zeros or as an
    // empty list. The date and the slots are optional and become none, which stays distinct from a
    // list that is present but empty.
    EXPECT_EQ(empty.streak, (DayStreak{0, 0, std::nullopt}));
    EXPECT_TRUE(empty.availableTargetTypes.isEmpty());
    EXPECT_TRUE(empty.frequentFoods.isEmpty());
    EXPECT_EQ(empty.date, std::nullopt);
    EXPECT_EQ(empty.slots_, std::nullopt);
}

// One change to the fixture at a time: each case says how the decoded day
// differs from the decoded fixture, so any spill-over onto another key fails.
TEST(DayStateDecodingTest, EachDamagedKeyCostsOnlyItself) {
    // The expect function receives a copy of the decoded fixture and edits it into the day that
    // json should decode to. An empty function means the change must have no effect on the result.
    struct Case {
        const char* what;
        QJsonObject json;
        std::function<void(DayState&)> expect;
    };
    // Takes the new value as JSON text, so a case can put in a value of any kind, including one
    // the member does not accept.
    const auto set = [](const char* path, const char* json) {
        return fixtureWith(QString::fromUtf8(path), parsed(json));
    };
    // Removes the key altogether, which is a different input from setting it to null.
    const auto drop = [](const char* path) { return fixtureWithout(QString::fromUtf8(path)); };
    // Equal to the link the fixture already has on its third checkup field. The case that falls
    // back to the single keys must arrive at this same value.
    const DayCheckupTrainingLink strengthLink{
        {QStringLiteral("tt-str")}, {QStringLiteral("Strength")}, QStringLiteral("gym")};

    // Damage to a required member travels up to the nearest optional one: an entry without
    // verified costs the whole plan, and one slot without slotId costs the whole slots list.
    // Members that are not optional fall back instead, so a bad streak becomes zeros and a bad
    // target type empties its list. Unrecognised text is handled per member: gender becomes none,
    // slotType becomes unknown, activeTargetSource becomes default. A wrong JSON kind can differ
    // from unrecognised text: a numeric slot state reads as upcoming, while "paused" reads as
    // unknown.
    const std::vector<Case> cases = {
        {"unknown top-level key", set("coachNote", "\"hi\""), [](DayState&) {}},
        {"date of the wrong type", set("date", "20240309"), [](DayState& d) { d.date.reset(); }},
        {"gender outside the two cases", set("gender", "\"prefer_not_to_say\""),
         [](DayState& d) { d.gender.reset(); }},
        {"gender of the wrong type", set("gender", "1"), [](DayState& d) { d.gender.reset(); }},
        {"remainingKcal as text", set("remainingKcal", "\"600\""),
         [](DayState& d) { d.remainingKcal.reset(); }},
        {"null streak", set("streak", "null"), [](DayState& d) { d.streak = {}; }},
        {"streak without longest", drop("streak/longest"), [](DayState& d) { d.streak = {}; }},
        {"streak as text", set("streak", "\"3\""), [](DayState& d) { d.streak = {}; }},
        {"null availableTargetTypes", set("availableTargetTypes", "null"),
         [](DayState& d) { d.availableTargetTypes.clear(); }},
        {"one damaged target type", drop("availableTargetTypes/2/inferOnTraining"),
         [](DayState& d) { d.availableTargetTypes.clear(); }},
        {"frequentFoods as a number", set("frequentFoods", "3"),
         [](DayState& d) { d.frequentFoods.clear(); }},
        {"unknown activeTargetSource", set("activeTargetSource", "\"manual\""),
         [](DayState& d) { d.activeTargetSource = DayTypeSource::default_; }},
        {"activeTargetSource inferred", set("activeTargetSource", "\"inferred\""),
         [](DayState& d) { d.activeTargetSource = DayTypeSource::inferred; }},
        {"numeric activeTargetSource", set("activeTargetSource", "7"),
         [](DayState& d) { d.activeTargetSource.reset(); }},
        {"fractional kcal in totals", set("totals/kcal", "1450.5"),
         [](DayState& d) { d.totals.reset(); }},
        {"whole float kcal reads as an integer", set("totals/kcal", "1450.0"), [](DayState&) {}},
        {"totals holding only kcal", set("totals", R"({"kcal": 2100})"),
         [](DayState& d) {
             // The macro members are optional one by one, so missing grams stay none and kcal is
             // kept. A member of the wrong kind is treated differently: kcal 1450.5 is no integer
             // and loses the entire totals object, whereas 1450.0 is whole and is accepted.
             d.totals = DayMacros{2100, std::nullopt, std::nullopt, std::nullopt};
         }},
        {"fractional kcal in the plan's totals", set("plan/totals/kcal", "1450.5"),
         [](DayState& d) { d.plan.reset(); }},
        {"plan entry without verified", drop("plan/entries/0/verified"),
         [](DayState& d) { d.plan.reset(); }},
        {"food micros with a null value", set("plan/entries/0/food/micros/ironMg", "null"),
         [](DayState& d) { d.plan.reset(); }},
        {"weight sample without the optional keys", drop("latestWeight/id"),
         [](DayState& d) { d.latestWeight->id.reset(); }},
        {"weight sample with bodyFatPct as text", set("latestWeight/bodyFatPct", "\"22\""),
         [](DayState& d) { d.latestWeight->bodyFatPct.reset(); }},
        {"weight sample with a numeric source", set("latestWeight/source", "5"),
         [](DayState& d) { d.latestWeight->source.reset(); }},
        {"weight sample without loggedAt", drop("latestWeight/loggedAt"),
         [](DayState& d) { d.latestWeight.reset(); }},
        {"one recent weight without weightKg", drop("recentWeights/1/weightKg"),
         [](DayState& d) { d.recentWeights.reset(); }},
        {"training without type", drop("training/0/type"), [](DayState& d) { d.training.reset(); }},
        {"micros without microTargets", drop("micros/microTargets"),
         [](DayState& d) { d.micros.reset(); }},
        {"micros with dailyMicros as a list", set("micros/dailyMicros", "[]"),
         [](DayState& d) { d.micros.reset(); }},
        {"micro unit of the wrong type", set("micros/microTargets/units/fiberG", "1"),
         [](DayState& d) { d.micros.reset(); }},
        {"refreshOnToolCalls with a number", set("refreshOnToolCalls", R"(["logWeight", 1])"),
         [](DayState& d) { d.refreshOnToolCalls.reset(); }},
        {"empty refreshOnToolCalls stays present", set("refreshOnToolCalls", "[]"),
         [](DayState& d) { d.refreshOnToolCalls = QList<QString>(); }},
        {"toolDisplay with a number", set("toolDisplay/searchFoods", "2"),
         [](DayState& d) { d.toolDisplay.reset(); }},
        {"slot without slotId", drop("slots/1/slotId"), [](DayState& d) { d.slots_.reset(); }},
        {"slot with a numeric slotType", set("slots/0/slotType", "3"),
         [](DayState& d) { d.slots_.reset(); }},
        {"slot that is not an object", set("catchUpSlots/0", "\"s-0\""),
         [](DayState& d) { d.catchUpSlots.reset(); }},
        {"slot with an unknown slotType", set("slots/0/slotType", "\"nap\""),
         [](DayState& d) { (*d.slots_)[0].slotType = DaySlotType::unknown; }},
        {"slot without name", drop("slots/2/name"),
         [](DayState& d) { (*d.slots_)[2].name.clear(); }},
        {"slot without state", drop("slots/0/state"),
         [](DayState& d) { (*d.slots_)[0].state = DaySlotState::upcoming; }},
        {"slot with a numeric state", set("slots/0/state", "2"),
         [](DayState& d) { (*d.slots_)[0].state = DaySlotState::upcoming; }},
        {"slot with an unknown state", set("slots/0/state", "\"paused\""),
         [](DayState& d) { (*d.slots_)[0].state = DaySlotState::unknown; }},
        {"slot with a numeric usualTime", set("slots/0/usualTime", "700"),
         [](DayState& d) { (*d.slots_)[0].usualTime.reset(); }},
        {"binding without kind", drop("slots/2/trainingBinding/kind"),
         [](DayState& d) { (*d.slots_)[2].trainingBinding.reset(); }},
        {"binding with an unknown kind", set("slots/2/trainingBinding/kind", "\"mood\""),
         [](DayState& d) {
             (*d.slots_)[2].trainingBinding->kind = DayTrainingBindingKind::unknown;
         }},
        {"field sources other than sheet and unknown", set("checkupFieldDefs/source", "\"coach\""),
         [](DayState& d) { d.checkupFieldDefs->source = DayCheckupFieldSource::default_; }},
        {"field source unknown", set("checkupFieldDefs/source", "\"unknown\""),
         [](DayState& d) { d.checkupFieldDefs->source = DayCheckupFieldSource::unknown; }},
        {"field defs without source", drop("checkupFieldDefs/source"),
         [](DayState& d) { d.checkupFieldDefs.reset(); }},
        {"field without key", drop("checkupFieldDefs/fields/1/key"),
         [](DayState& d) { d.checkupFieldDefs.reset(); }},
        {"field holding only its key", set("checkupFieldDefs/fields/0", R"({"key": "weight"})"),
         [](DayState& d) {
             // Starts from the defaults of the type, so the comparison also pins what each absent
             // key decodes to.
             DayCheckupField field;
             // Without a label the key doubles as the label, so both are "weight" here.
             field.key = field.label = QStringLiteral("weight");
             d.checkupFieldDefs->fields[0] = field;
         }},
        {"input kind yesNo is not the raw text",
         set("checkupFieldDefs/fields/2/inputKind", "\"yesNo\""),
         [](DayState& d) {
             // Only the hyphenated "yes-no" is recognised. The name of the enum case is just
             // another unrecognised text and does not invalidate the field.
             d.checkupFieldDefs->fields[2].inputKind = DayCheckupInputKind::unknown;
         }},
        {"required as a number", set("checkupFieldDefs/fields/0/required", "1"),
         [](DayState& d) { d.checkupFieldDefs->fields[0].required = false; }},
        {"link holding only names",
         set("checkupFieldDefs/fields/2/trainingLink", R"({"typeNames": ["Strength"]})"),
         [](DayState& d) { d.checkupFieldDefs->fields[2].trainingLink.reset(); }},
        {"link holding only an empty category",
         set("checkupFieldDefs/fields/2/trainingLink", R"({"typeIds": [], "category": ""})"),
         [](DayState& d) { d.checkupFieldDefs->fields[2].trainingLink.reset(); }},
        {"link holding only a single typeId",
         set("checkupFieldDefs/fields/2/trainingLink", R"({"typeId": "tt-str"})"),
         [](DayState& d) {
             // A single typeId turns into a one-element list, with no names and no category. The
             // neighbouring cases fix the other link rules: names alone, or an empty category,
             // make no link at all, and the single keys count only when the list is empty or has a
             // non-text element. So an empty typeIds with typeId "tt-str" gives tt-str, while a
             // typeIds holding "tt-str" wins over typeId "tt-run".
             d.checkupFieldDefs->fields[2].trainingLink =
                 DayCheckupTrainingLink{{QStringLiteral("tt-str")}, {}, std::nullopt};
         }},
        {"empty list falls back to the single keys",
         set("checkupFieldDefs/fields/2/trainingLink",
             R"({"typeIds": [], "typeId": "tt-str", "typeName": "Strength", "category": "gym"})"),
         [&](DayState& d) { d.checkupFieldDefs->fields[2].trainingLink = strengthLink; }},
        {"a non-empty list ignores the single key",
         set("checkupFieldDefs/fields/2/trainingLink",
             R"({"typeIds": ["tt-str"], "typeId": "tt-run", "typeNames": ["Strength"],
                 "category": "gym"})"),
         [](DayState&) {}},
        {"a list with a non-text element counts as none",
         set("checkupFieldDefs/fields/2/trainingLink",
             R"({"typeIds": [7], "typeId": "tt-str", "typeNames": ["Strength"], "category": "gym"})"),
         [](DayState&) {}},
        {"link of the wrong type", set("checkupFieldDefs/fields/2/trainingLink", "[]"),
         [](DayState& d) { d.checkupFieldDefs->fields[2].trainingLink.reset(); }},
        {"unknown sync state", set("sheetSync/state", "\"syncing\""),
         [](DayState& d) { d.sheetSync->state = DaySheetSyncState::unknown; }},
        {"sync without connected", drop("sheetSync/connected"),
         [](DayState& d) { d.sheetSync.reset(); }},
        {"checkup slot completion with a fractional count",
         set("checkupToday/slots/0/filled", "1.5"), [](DayState& d) { d.checkupToday.reset(); }},
        {"suggestion without suggestionKey", drop("pendingTargetSuggestion/suggestionKey"),
         [](DayState& d) { d.pendingTargetSuggestion.reset(); }},
        {"ranked candidate without reason", drop("trainingSuggestion/ranked/1/reason"),
         [](DayState& d) { d.trainingSuggestion.reset(); }},
        {"daySettled as text", set("daySettled", "\"yes\""),
         [](DayState& d) { d.daySettled.reset(); }},
    };

    const DayState base = dayStateFixture();
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the edits of one case do not reach the next.
        DayState expected = base;
        // Many of these functions dereference optional members or index into lists, which requires
        // the fixture to contain those members at the positions used.
        c.expect(expected);
        EXPECT_EQ(decodeDayState(c.json), expected) << c.what;
    }
}

// Decodes a list of samples without a day around it, which shows what happens when there is no
// optional member above to absorb the damage.
TEST(DayStateDecodingTest, WeightSamplesDecodeOnTheirOwnByTheSameRules) {
    const auto samples =
        JsonReader::parse(R"([{"weightKg": 70.2, "loggedAt": "2024-03-01T07:00:00Z",
                                               "scaleId": 4}])")
            .read<QList<DayWeightSample>>();
    ASSERT_EQ(samples.size(), 1);
    // A scaleId of the wrong kind becomes none and the sample survives, just as other optional
    // sample members do inside a day.
    EXPECT_EQ(samples[0].scaleId, std::nullopt);
    // The weight is required, so text in its place throws out of the list read. Inside a day the
    // same kind of damage would leave recentWeights as none.
    EXPECT_THROW(JsonReader::parse(R"([{"weightKg": "70", "loggedAt": "x"}])")
                     .read<QList<DayWeightSample>>(),
                 DecodingError);
}
