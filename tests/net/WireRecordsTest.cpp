// Decoding of the route answers (and the records that are sent and read back),
// family by family: the strict, lenient and round-trip rules of each.

#include "day/DayEndpoints.h"
#include "day/MealEntryEndpoints.h"
#include "day/TrainingEndpoints.h"
#include "net/AccountEndpoints.h"
#include "net/AuthEndpoints.h"
#include "net/CardActionEndpoints.h"
#include "net/FoodLookupEndpoints.h"
#include "net/LoggingEndpoints.h"
#include "net/MemoryEndpoints.h"
#include "net/ScaleEndpoints.h"
#include "net/SlotEndpoints.h"
#include "net/TranscriptionResponse.h"
#include "net/VoiceEndpoints.h"
#include "net/WeightEndpoints.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// T never appears in the parameters, so each call names it. A DecodingError is not caught here, so
// a direct call with a refused body ends the test instead of failing one comparison; refused
// bodies go through failure() or fails().
template <class T>
T decode(const char* json) {
    return JsonReader::parse(json).read<T>();
}

// The description of the decoding failure, or "decoded".
template <class T>
std::string failure(const char* json) {
    // Only DecodingError becomes text. Any other exception passes through and fails the test, so
    // it cannot be mistaken for a refusal by the decoder.
    try {
        decode<T>(json);
    } catch (const DecodingError& error) {
        return describeDecodingError(error).toStdString();
    }
    return "decoded";
}

// Says that decoding was refused, not why. A slip elsewhere in the body would satisfy it too, so
// keep a refused body right in everything but the field under test, or compare the text of
// failure() instead.
template <class T>
bool fails(const char* json) {
    return failure<T>(json) != "decoded";
}

// Feeds the result of toJson() straight back to the reader without writing it out as text, so it
// checks that the keys and value kinds written are the ones read.
template <class T>
T roundTrip(const T& value) {
    return JsonReader(value.toJson()).read<T>();
}

} // namespace

TEST(WireRecordsTest, SignInAnswers) {
    // One body holds three rules: the unknown key "extra" is ignored, a null name reads as absent,
    // and a false redirect is kept as a value.
    const auto signIn = decode<SignInResponse>(
        R"({"user":{"id":"u1","email":"a@b.co","name":null},"redirect":false,"extra":1})");
    ASSERT_TRUE(signIn.user);
    EXPECT_EQ(signIn.user->id, QStringLiteral("u1"));
    EXPECT_EQ(signIn.user->email, QStringLiteral("a@b.co"));
    EXPECT_FALSE(signIn.user->name);
    EXPECT_EQ(signIn.redirect, false);
    EXPECT_EQ(decode<SignInResponse>("{}"), SignInResponse{});
    // An answer without a user is accepted above, but a user that is there must be usable: this
    // one has no id, and the whole answer fails instead of reading as signed out.
    EXPECT_TRUE(fails<SignInResponse>(R"({"user":{"email":"a@b.co"}})"));
    EXPECT_TRUE(fails<SignInResponse>(R"({"redirect":"no"})"));

    const auto guest = decode<GuestSessionResponse>(
        R"({"sessionId":"g1","bearerToken":"secret","expiresAt":"2026-03-05T10:00:00.250Z"})");
    // The .250 of the text has to arrive as 250 milliseconds, so the fraction is neither dropped
    // nor refused.
    EXPECT_EQ(guest.expiresAt,
              QDateTime(QDate(2026, 3, 5), QTime(10, 0, 0, 250), QTimeZone::utc()));
    // The offset is applied, not ignored: 12:00 at +02:00 is 10:00 UTC. QDateTime compares moments
    // in time, so this holds whatever zone the decoded value carries.
    EXPECT_EQ(decode<GuestSessionResponse>(
                  R"({"sessionId":"g1","bearerToken":"t","expiresAt":"2026-03-05T12:00:00+02:00"})")
                  .expiresAt,
              QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc()));
    // The full text is compared because it names three things at once: the kind of failure, the
    // path of the field and the value that could not be read.
    EXPECT_EQ(failure<GuestSessionResponse>(
                  R"({"sessionId":"g1","bearerToken":"t","expiresAt":"next tuesday"})"),
              "dataCorrupted at expiresAt: expected ISO 8601 date, got next tuesday");
    EXPECT_TRUE(
        fails<GuestSessionResponse>(R"({"sessionId":"g1","expiresAt":"2026-03-05T10:00:00Z"})"));
}

TEST(WireRecordsTest, UserProfileForgivesWhatItCannotUse) {
    // The expected record lists its fields in declaration order: gender, birthdate, foods.
    // Reordering the struct's members breaks this initialiser.
    const auto full = decode<UserProfile>(
        R"({"gender":"female","birthdate":"1990-01-31","preferredFoods":["oats","kefir"]})");
    EXPECT_EQ(full, (UserProfile{DayGender::female,
                                 QStringLiteral("1990-01-31"),
                                 {QStringLiteral("oats"), QStringLiteral("kefir")}}));
    // A gender the enum does not know leaves the field unset instead of failing, so the profile
    // equals an empty one.
    EXPECT_EQ(decode<UserProfile>(R"({"gender":"prefer_not_to_say"})"), UserProfile{});
    // Three unusable fields at once, and each falls back alone: "Male" fails on its capital
    // letter, the birthdate is a number, and the foods are a string instead of a list.
    EXPECT_EQ(
        decode<UserProfile>(R"({"gender":"Male","birthdate":19900131,"preferredFoods":"oats"})"),
        UserProfile{});
    // The list is taken whole or not at all: the 3 makes it empty, and "oats" is not rescued from
    // it.
    EXPECT_EQ(decode<UserProfile>(R"({"preferredFoods":["oats",3]})").preferredFoods,
              QStringList{});
}

TEST(WireRecordsTest, CardActionAnswersInTheirEnvelope) {
    using Envelope = ToolEnvelope<ConfirmFoodAddRestResponse>;
    // An empty error is success: the record is read from the same object.
    const auto done = decode<Envelope>(R"({"error":""})");
    EXPECT_FALSE(done.error);
    // A body that holds only an empty error still yields a record. None of its fields is required,
    // so success has to be judged by the error, not by whether an id came back.
    ASSERT_TRUE(done.value);
    EXPECT_FALSE(done.value->id);
    EXPECT_EQ(decode<Envelope>(R"({"id":"f1","created":true})").value->id, QStringLiteral("f1"));
    // A failure code wins; nothing else of the object is read.
    const auto failed = decode<Envelope>(R"({"error":"duplicate","created":"yes"})");
    EXPECT_EQ(failed.error, QStringLiteral("duplicate"));
    EXPECT_FALSE(failed.value);
    // The same bad created that went unnoticed behind "duplicate" fails here: without an error
    // code the record is read, and read strictly.
    EXPECT_TRUE(fails<Envelope>(R"({"id":"f1","created":"yes"})"));

    EXPECT_EQ(
        decode<ToolEnvelope<CommitMealPlanRestResponse>>(
            R"({"planId":"p1","entryCount":2,"entryIds":["e1","e2"]})")
            .value,
        (CommitMealPlanRestResponse{QStringLiteral("p1"), 2,
                                    QStringList{QStringLiteral("e1"), QStringLiteral("e2")}}));
    // Both arrows follow optional values, so the test relies on the envelope yielding a record and
    // on the updated object being present. The false has to come from that nested object.
    EXPECT_EQ(
        decode<ToolEnvelope<UpdateFoodRestResponse>>(R"({"ok":true,"updated":{"isPublic":false}})")
            .value->updated->isPublic,
        false);
    EXPECT_EQ(
        decode<ToolEnvelope<ConfirmMemoryRestResponse>>(R"({"memoryId":"m1"})").value->memoryId,
        QStringLiteral("m1"));
    // This answer is read without an envelope, and an empty object is enough for it.
    EXPECT_EQ(decode<RecordToolActionResponse>("{}"), RecordToolActionResponse{});
}

TEST(WireRecordsTest, AnEnvelopeErrorThatIsNotTextFailsTheDecoding) {
    // A refusal in another shape must not pass as a saved change.
    using Envelope = ToolEnvelope<ConfirmFoodAddRestResponse>;
    struct Case {
        const char* body;
        std::string outcome; // the failure's description, or "decoded"
    };
    // The shared start of each refusal. It pins the path "error" too, so a failure in another
    // field of the body would not match.
    const std::string mismatch = "typeMismatch(String) at error: Expected to decode String but "
                                 "found ";
    // The rows split on one rule: null and the empty string mean no error, and the other kinds of
    // value tried here fail the decoding. Even false is refused, although an id stands beside it
    // and it could be taken for "no error".
    const Case cases[] = {
        {R"({"error":404})", mismatch + "a number instead."},
        {R"({"error":{"code":"denied"}})", mismatch + "a dictionary instead."},
        {R"({"error":["denied"]})", mismatch + "an array instead."},
        {R"({"error":true})", mismatch + "a boolean instead."},
        {R"({"error":false,"id":"f1"})", mismatch + "a boolean instead."},
        {R"({"error":null,"id":"f1"})", "decoded"},
        {R"({"error":"","id":"f1"})", "decoded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure<Envelope>(c.body), c.outcome) << c.body;
    EXPECT_EQ(decode<Envelope>(R"({"error":null,"id":"f1"})").value->id, QStringLiteral("f1"));
}

TEST(WireRecordsTest, MemoriesAndForgetOutcome) {
    using Envelope = ToolEnvelope<ListMemoriesResponse>;
    // The two entries leave out different optional fields: the first has no source, the second has
    // a null source and no createdAt. The total of 0 disagrees with the two entries on purpose.
    const auto list = decode<Envelope>(R"({"memories":[
        {"id":"m1","kind":"diet","value":"vegetarian","createdAt":"2026-03-01T08:00:00Z"},
        {"id":"m2","kind":"allergy","value":"nuts","source":null}],"total":0})");
    ASSERT_TRUE(list.value);
    // The count decides emptiness for the screen; the list is kept as sent.
    EXPECT_EQ(list.value->total, 0);
    ASSERT_EQ(list.value->memories.size(), 2);
    EXPECT_EQ(list.value->memories[0].createdAt, QStringLiteral("2026-03-01T08:00:00Z"));
    EXPECT_FALSE(list.value->memories[1].source);
    EXPECT_EQ(decode<Envelope>(R"({"error":"unauthorized_tool"})").error,
              QStringLiteral("unauthorized_tool"));
    // The list itself is required, even when a total is sent.
    EXPECT_TRUE(fails<Envelope>(R"({"total":1})"));
    // Here the entry has no kind. One incomplete memory fails the whole answer; it is not skipped.
    EXPECT_TRUE(fails<Envelope>(R"({"memories":[{"id":"m1","value":"x"}],"total":1})"));

    // A forget that failed must not look done.
    using Forget = ToolEnvelope<ForgetMemoryResponse>;
    // Silence counts as success: an empty object has neither an error nor an ok of false. Either
    // of those two alone turns the outcome into a failure, as the last two cases show.
    EXPECT_TRUE(forgetMemorySucceeded(decode<Forget>("{}")));
    EXPECT_TRUE(forgetMemorySucceeded(decode<Forget>(R"({"ok":true,"revoked":true,"id":"m1"})")));
    EXPECT_FALSE(forgetMemorySucceeded(decode<Forget>(R"({"error":"not_found"})")));
    EXPECT_FALSE(forgetMemorySucceeded(decode<Forget>(R"({"ok":false,"reason":"locked"})")));

    EXPECT_EQ(decode<ToolEnvelope<SetMacroTargetsQuickResponse>>(R"({"kcal":2100})").value->kcal,
              2100);
}

TEST(WireRecordsTest, DayStructureSlotsAreReadFieldByField) {
    const auto empty = decode<DayStructureSlot>("{}");
    // A slot sent without an id gets a made-up one in UUID form, 36 characters with the hyphens
    // and in upper case.
    EXPECT_EQ(empty.id.size(), 36);
    EXPECT_EQ(empty.id, empty.id.toUpper());
    // The id is new on each decoding, so the same body read twice gives two different slots.
    // Equality tests on slots need a body that carries its own id.
    EXPECT_NE(decode<DayStructureSlot>("{}").id, empty.id);
    EXPECT_EQ(empty.slotType, QStringLiteral("meal"));
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_FALSE(empty.usualTime);
    EXPECT_EQ(empty.sortOrder, 0);
    EXPECT_TRUE(empty.weekdayOverrides.isEmpty());
    // An optional converts to whether it holds a value, so a single expression checks that all
    // three are unset.
    EXPECT_FALSE(empty.mealType || empty.trainingCategory || empty.trainingTypeId);

    // Good and bad fields are mixed to show that each is judged alone. The 7 falls back to "meal"
    // and the text "3" to 0, not to 3, while the id, name and training type survive. Neither
    // override has all three keys of the complete one further down.
    const auto damaged = decode<DayStructureSlot>(
        R"({"id":"s1","slotType":7,"name":"Gym","usualTime":"18:00","sortOrder":"3",
            "trainingTypeId":"tt1","weekdayOverrides":[{"weekday":"SAT","hidden":true},
                                                      {"weekday":"SUN","usualTime":"10:00"}]})");
    EXPECT_EQ(damaged.id, QStringLiteral("s1"));
    EXPECT_EQ(damaged.slotType, QStringLiteral("meal"));
    EXPECT_EQ(damaged.name, QStringLiteral("Gym"));
    EXPECT_EQ(damaged.sortOrder, 0);
    EXPECT_EQ(damaged.trainingTypeId, QStringLiteral("tt1"));
    EXPECT_TRUE(damaged.weekdayOverrides.isEmpty()); // one bad override drops them all

    const auto full = decode<DayStructureSlot>(
        R"({"id":"s2","slotType":"meal","name":"Lunch","sortOrder":1,"mealType":"lunch",
            "weekdayOverrides":[{"weekday":"SAT","usualTime":"13:00","hidden":false}]})");
    ASSERT_EQ(full.weekdayOverrides.size(), 1);
    EXPECT_EQ(full.weekdayOverrides[0].usualTime, QStringLiteral("13:00"));
    // The round trip can only hold because this body brings its own id; a generated one would be
    // kept as well, but could not be compared with a second decoding.
    EXPECT_EQ(roundTrip(full), full);
    // An unset optional is left out of the written object altogether, not written as null.
    EXPECT_FALSE(full.toJson().contains(QStringLiteral("usualTime")));

    using Structure = ToolEnvelope<DayStructureResponse>;
    // The leniency ends at the slot's own fields. An empty object still makes a slot, so the size
    // is 2, but the list must be present and each element must be an object, as the next two cases
    // require.
    EXPECT_EQ(decode<Structure>(R"({"slots":[{},{"id":"s3"}]})").value->slots_.size(), 2);
    EXPECT_TRUE(fails<Structure>("{}"));
    EXPECT_TRUE(fails<Structure>(R"({"slots":[{},"s3"]})"));
    EXPECT_EQ(decode<Structure>(R"({"error":"no_structure"})").error,
              QStringLiteral("no_structure"));
}

TEST(WireRecordsTest, DayTypeRepeatSkipAndVerifyAnswers) {
    EXPECT_EQ(decode<SetDayTypeResponse>(R"({"ok":true,"localDate":"2026-03-05"})").localDate,
              QStringLiteral("2026-03-05"));
    // Text is not converted to a boolean, even when it spells one.
    EXPECT_TRUE(fails<SetDayTypeResponse>(R"({"ok":"true"})"));

    // copiedCount() hides the difference between an absent count and 0. A count of the wrong kind
    // is not hidden: "3" as text fails the decoding.
    EXPECT_EQ(decode<RepeatDayResponse>("{}").copiedCount(), 0);
    EXPECT_EQ(decode<RepeatDayResponse>(R"({"copied":3,"strategy":"meals"})").copiedCount(), 3);
    EXPECT_TRUE(fails<RepeatDayResponse>(R"({"copied":"3"})"));
    // An empty slot object is read as a slot with nothing set, which equals a default one.
    EXPECT_EQ(decode<UpdateDaySlotResponse>(R"({"slot":{}})").slot, UpdateDaySlotResponse::Slot{});
    EXPECT_EQ(decode<RemoveDaySlotResponse>(R"({"removed":true})").removed, true);

    EXPECT_EQ(decode<SkipSlotResponse>(R"({"skipped":true,"slotId":"s1"})").skipped, true);
    // The number 1 does not pass for true.
    EXPECT_TRUE(fails<UnskipSlotResponse>(R"({"unskipped":1})"));
    // An empty totals object is present but holds no macros, which is not the same as no totals at
    // all. The verified count is absent, not 0.
    const auto verified = decode<VerifyMealEntriesRestResponse>(R"({"totalsAfter":{}})");
    EXPECT_EQ(verified.totalsAfter, VerifyMealEntriesRestResponse::Macros{});
    EXPECT_FALSE(verified.verifiedCount);
    EXPECT_EQ(decode<VerifyMealEntriesRestResponse>(
                  R"({"verifiedCount":2,"totalsAfter":{"kcal":1450.5}})")
                  .totalsAfter->kcal,
              1450.5);
}

TEST(WireRecordsTest, MealEntryAnswers) {
    EXPECT_EQ(decode<UpdateMealEntriesResponse>("{}"), UpdateMealEntriesResponse{});
    EXPECT_TRUE(fails<UpdateMealEntriesResponse>(R"({"updatedCount":"2"})"));
    // An updated entry may carry just its id; at(0) relies on the list having been read.
    EXPECT_EQ(decode<UpdateMealEntriesResponse>(R"({"updatedEntries":[{"id":"e1"}]})")
                  .updatedEntries->at(0)
                  .id,
              QStringLiteral("e1"));
    EXPECT_EQ(decode<DeleteMealEntriesResponse>(R"({"ok":true,"deletedCount":1})").deletedCount, 1);

    // The entry leaves out amountG and the answer leaves out targets. Both are optional, and the
    // checks below expect them unset.
    const char* added = R"({"ids":["e1"],"createdCount":1,"date":"2026-03-05",
        "entries":[{"id":"e1","foodName":"Skyr","verified":false,
                    "macros":{"kcal":63,"proteinG":11,"carbsG":4,"fatG":0.2}}],
        "totalsAfter":{"kcal":1200,"proteinG":80,"carbsG":100,"fatG":40}})";
    const auto output = decode<ToolEnvelope<AddMealEntriesOutput>>(added).value;
    ASSERT_TRUE(output);
    EXPECT_EQ(output->createdCount, 1);
    EXPECT_FALSE(output->entries[0].amountG);
    EXPECT_EQ(output->entries[0].macros.fatG, 0.2);
    EXPECT_FALSE(output->targets);
    EXPECT_TRUE(fails<AddMealEntriesOutput>(R"({"entries":[]})"));
    // The count is given this time, but the entry has no macros.
    EXPECT_TRUE(fails<AddMealEntriesOutput>(
        R"({"createdCount":1,"entries":[{"id":"e1","foodName":"Skyr","verified":false}]})"));

    using Preview = ProposeMealPlanPreview;
    // Entry "a" is proposed twice, at 0.4 g and 20.5 g, to fix what happens when one entry has
    // several proposals. The other two sit on either side of the rounding limit.
    const auto preview = decode<Preview>(R"({"proposals":[{"entryId":"a","amountG":0.4},
        {"entryId":"b","amountG":152.5},{"entryId":"c","amountG":99.49},{"entryId":"a","amountG":20.5}],
        "feasible":false})");
    EXPECT_FALSE(preview.totalsAfter);
    // One amount per entry id. 152.5 becomes 153, so a half goes up and not to the even 152, and
    // 99.49 becomes 99. For "a" the result is 21; rounding its two proposals separately and adding
    // them would give 1 + 21 = 22.
    const QMap<QString, qint64> expected{
        {QStringLiteral("a"), 21}, {QStringLiteral("b"), 153}, {QStringLiteral("c"), 99}};
    EXPECT_EQ(preview.wholeGramAmounts(), expected);
    // 0.4 g alone gives 1, not 0, so a tiny proposal does not vanish. QMap::value() returns 0 for
    // an unknown key, so the 1 also proves that the entry is in the map.
    EXPECT_EQ(decode<Preview>(R"({"proposals":[{"entryId":"a","amountG":0.4}],"feasible":true})")
                  .wholeGramAmounts()
                  .value(QStringLiteral("a")),
              1);
    EXPECT_TRUE(fails<Preview>(R"({"proposals":[]})"));
    // Totals may be left out of a preview, but when sent they must be complete. The verify answer
    // is looser and accepts totals with kcal alone.
    EXPECT_TRUE(fails<Preview>(R"({"proposals":[],"feasible":true,"totalsAfter":{"kcal":1}})"));
    EXPECT_TRUE(fails<Preview>(R"({"proposals":[{"entryId":"a"}],"feasible":true})"));
}

TEST(WireRecordsTest, FoodLookupAnswersAreStrict) {
    const auto recent = decode<RecentFoodsResponse>(R"({"foods":[{"foodId":"f1","name":"Oats",
        "kcalPer100g":389,"proteinG":16.9,"carbsG":66,"fatG":6.9,"lastUsedAt":"2026-03-04"}]})");
    ASSERT_EQ(recent.foods.size(), 1);
    EXPECT_FALSE(recent.foods[0].aliases); // absent, not an empty list
    // The same food without lastUsedAt. One missing field is enough to refuse the whole answer.
    EXPECT_TRUE(fails<RecentFoodsResponse>(R"({"foods":[{"foodId":"f1","name":"Oats",
        "kcalPer100g":389,"proteinG":16.9,"carbsG":66,"fatG":6.9}]})"));

    // No results is an answer with an empty list; an answer without the list is a failure.
    EXPECT_TRUE(decode<EatenHistoryResponse>(R"({"results":[]})").results.isEmpty());
    EXPECT_TRUE(fails<EatenHistoryResponse>("{}"));

    using Parse = ToolEnvelope<ParseFoodSearchOutput>;
    // The first term has a null quantity and no preselected food, the second has both. Null and
    // absent must each read as unset.
    const auto parsed = decode<Parse>(R"({"terms":[
        {"term":"eggs","quantityG":null,"candidates":[]},
        {"term":"rice","quantityG":150,"preselectedFoodId":"f2","candidates":[
          {"foodId":"f2","name":"Rice","kcalPer100g":130,"proteinG":2.7,"carbsG":28,"fatG":0.3,
           "source":"usda","isMine":false}]}]})");
    ASSERT_EQ(parsed.value->terms.size(), 2);
    EXPECT_FALSE(parsed.value->terms[0].quantityG);
    EXPECT_FALSE(parsed.value->terms[0].preselectedFoodId);
    EXPECT_EQ(parsed.value->terms[1].candidates[0].source, QStringLiteral("usda"));
    // The rice candidate from above without isMine: an unknown owner is refused, not taken as
    // false.
    EXPECT_TRUE(fails<Parse>(R"({"terms":[{"term":"rice","candidates":[{"foodId":"f2",
        "name":"Rice","kcalPer100g":130,"proteinG":2.7,"carbsG":28,"fatG":0.3,"source":"usda"}]}]})"));
    // A term with nothing found must still send an empty candidates list, as "eggs" does above.
    EXPECT_TRUE(fails<Parse>(R"({"terms":[{"term":"rice"}]})"));
}

TEST(WireRecordsTest, LoggingAnswersAndTheNoonRule) {
    EXPECT_EQ(decode<LogWeightResponse>("{}"), LogWeightResponse{});
    EXPECT_EQ(decode<LogDailyMetricsResponse>(R"({"steps":8000,"sleepH":7.5})").steps, 8000);
    // A count with a fraction is refused, not rounded to 8000 or 8001.
    EXPECT_TRUE(fails<LogDailyMetricsResponse>(R"({"steps":8000.5})"));
    EXPECT_EQ(decode<LogTrainingResponse>(R"({"sessions":[{"id":"t1","durationMins":45}]})")
                  .sessions->at(0)
                  .durationMins,
              45);
    EXPECT_TRUE(fails<LogTrainingResponse>(R"({"sessions":[{"type":1}]})"));
    EXPECT_EQ(decode<LogCheckupResponse>(R"({"localDate":"2026-03-05"})").localDate,
              QStringLiteral("2026-03-05"));

    // Two hours east of UTC in March, three in July.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Bucharest");
    // Makes the C library read the new TZ. This must come before now is built, since that time is
    // meant as 23:30 in the new zone.
    tzset();
    const QDateTime now(QDate(2026, 3, 5), QTime(23, 30));
    // The day of now itself gets no timestamp. The hour is late on purpose: 23:30 is still the
    // same local day.
    EXPECT_EQ(LogWeightBody::loggedAtForDay(QStringLiteral("2026-03-05"), now), std::nullopt);
    // Another day is logged at local noon: 12:00 at +2 is 10:00 UTC.
    EXPECT_EQ(LogWeightBody::loggedAtForDay(QStringLiteral("2026-03-04"), now),
              QStringLiteral("2026-03-04T10:00:00Z"));
    // The offset is the one of the logged day, not of now: July has +3, so noon is 09:00 UTC. The
    // day also lies after now, so the noon rule is not limited to past days.
    EXPECT_EQ(LogWeightBody::loggedAtForDay(QStringLiteral("2026-07-01"), now),
              QStringLiteral("2026-07-01T09:00:00Z"));
    // A day that cannot be read gives the same result as today: no timestamp.
    EXPECT_EQ(LogWeightBody::loggedAtForDay(QStringLiteral("yesterday"), now), std::nullopt);
    // 06:10:05.900 at +2 becomes 04:10:05. The 900 milliseconds are cut off, not rounded up to the
    // next second.
    EXPECT_EQ(LogWeightBody::utcTimestamp(QDateTime(QDate(2026, 3, 5), QTime(6, 10, 5, 900))),
              QStringLiteral("2026-03-05T04:10:05Z"));
    // A null array means TZ was not set at all, which differs from set but empty, so the two are
    // restored in different ways.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST(WireRecordsTest, TrainingTypes) {
    using List = ToolEnvelope<ListTrainingTypesResponse>;
    const auto list = decode<List>(R"({"error":"","types":[
        {"id":"tt1","name":"Run","sortOrder":2,"sheetColumn":"F","sheetValueKind":"minutes"}]})");
    ASSERT_TRUE(list.value);
    EXPECT_FALSE(list.value->categories);
    const TrainingTypeItem& run = list.value->types[0];
    EXPECT_EQ(roundTrip(run), run);
    // An empty error promises a record, so the types list is then required.
    EXPECT_TRUE(fails<List>(R"({"error":""})"));
    // A sort order sent as text fails here, while a day structure slot reads the same mistake as
    // 0.
    EXPECT_TRUE(fails<List>(R"({"types":[{"id":"tt1","name":"Run","sortOrder":"2"}]})"));
    EXPECT_EQ(
        decode<ToolEnvelope<AddTrainingTypeResponse>>(R"({"type":{"id":"tt2","name":"Yoga"}})")
            .value->type->name,
        QStringLiteral("Yoga"));
    EXPECT_EQ(decode<RemoveTrainingTypeResponse>(R"({"removed":true,"typeId":"tt1"})").typeId,
              QStringLiteral("tt1"));
    EXPECT_EQ(decode<DeleteTrainingResponse>(R"({"deletedCount":0})").deletedCount, 0);

    // The first three fields are copied into a training type; an expected nullopt means that no
    // summary is shown.
    struct Summary {
        std::optional<QString> column, label, kind;
        std::optional<QString> expected;
    };
    const QString f = QStringLiteral("F");
    // A label replaces the column letter, and an empty label falls back to it. The kind adds its
    // words only on an exact match, so "Minutes" with a capital adds nothing. An empty column
    // gives no summary, even with a label and a kind beside it.
    const Summary summaries[] = {
        {f, std::nullopt, QStringLiteral("minutes"), QStringLiteral("sheet: F, with minutes")},
        {f, QStringLiteral("Cardio"), QStringLiteral("checkbox"),
         QStringLiteral("sheet: Cardio, checkbox")},
        {f, QString(), QStringLiteral("Minutes"), QStringLiteral("sheet: F")},
        {QString(), QStringLiteral("Cardio"), QStringLiteral("minutes"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Summary& s : summaries) {
        TrainingTypeItem item;
        item.id = QStringLiteral("tt");
        item.name = QStringLiteral("Run");
        item.sheetColumn = s.column;
        item.sheetColumnLabel = s.label;
        item.sheetValueKind = s.kind;
        EXPECT_EQ(item.sheetMappingSummary(), s.expected);
    }
}

TEST(WireRecordsTest, BulkWeightDeletionCountsOnlyWhatIsGone) {
    const QStringList both{QStringLiteral("w1"), QStringLiteral("w2")};
    // The result has three states: done, not done, and not handled in bulk. That is why the cases
    // compare with true, false or nullopt instead of testing for truth.
    const auto outcome = [&](const char* json, const QStringList& ids) {
        return decode<DeleteWeightResponse>(json).bulkDeletionDone(ids);
    };
    // The ids come back in another order than they were asked for; only membership counts.
    EXPECT_EQ(outcome(R"({"deletedIds":["w2","w1"]})", both), true);
    // An id that was not found is gone as well, so it counts the same as a deleted one. The next
    // case mixes the two lists.
    EXPECT_EQ(outcome(R"({"deletedIds":[],"notFoundIds":["w1","w2"]})", both), true);
    EXPECT_EQ(outcome(R"({"deletedIds":["w1"],"notFoundIds":["w2"]})", both), true);
    // The backend handled the bulk form but removed nothing: not a success.
    EXPECT_EQ(outcome(R"({"ok":true,"deletedIds":[]})", both), false);
    // w2 is in neither list, so the deletion is incomplete.
    EXPECT_EQ(outcome(R"({"deletedIds":["w1"]})", both), false);
    // With no ids asked for, nothing can be left over, so the same empty list that failed above is
    // a success here.
    EXPECT_EQ(outcome(R"({"deletedIds":[]})", {}), true);
    // Without deletedIds the backend did not handle the bulk form.
    EXPECT_EQ(outcome(R"({"ok":true})", both), std::nullopt);

    // The answers for a single weight. "not_found" counts as deleted because the weight is gone
    // either way; another error such as "locked" does not.
    EXPECT_TRUE(decode<DeleteWeightResponse>(R"({"ok":true,"id":"w1"})").countsAsDeleted());
    EXPECT_TRUE(decode<DeleteWeightResponse>(R"({"error":"not_found"})").countsAsDeleted());
    EXPECT_FALSE(decode<DeleteWeightResponse>(R"({"error":"locked"})").countsAsDeleted());
    EXPECT_TRUE(fails<DeleteWeightResponse>(R"({"deletedIds":"w1"})"));
}

TEST(WireRecordsTest, UserScalesForgiveAllButTheirIdentity) {
    const auto bare = decode<UserScale>(R"({"id":"sc-1","driverId":"xiaomi_mibfs"})");
    EXPECT_TRUE(bare.label.isEmpty());
    EXPECT_TRUE(bare.capabilities.isEmpty());
    EXPECT_FALSE(bare.brand || bare.model || bare.createdAt);
    // A brand of the wrong kind, a null label and capabilities sent as text each fall back to the
    // default, so the scale equals the bare one.
    const auto odd = decode<UserScale>(
        R"({"id":"sc-1","driverId":"xiaomi_mibfs","brand":3,"label":null,"capabilities":"weight"})");
    EXPECT_EQ(odd, bare);
    // The second scale has no driverId. Identity is not forgiven, and one such scale fails the
    // whole list.
    EXPECT_TRUE(fails<QList<UserScale>>(R"([{"id":"sc-1","driverId":"d"},{"id":"sc-2"}])"));

    const auto full = decode<UserScale>(R"({"id":"local-1","driverId":"xiaomi_mibfs",
        "model":"Xiaomi Mi Body Composition Scale","label":"Bathroom",
        "capabilities":["weight","body_composition"],"createdAt":"2026-03-01T08:00:00Z"})");
    EXPECT_EQ(roundTrip(full), full);
    // The label and capabilities are written even when empty, while unset optionals are left out.
    // QJsonObject returns its keys sorted, hence the alphabetical order of the expected list.
    const QJsonObject written = bare.toJson();
    EXPECT_EQ(written.keys(),
              (QStringList{QStringLiteral("capabilities"), QStringLiteral("driverId"),
                           QStringLiteral("id"), QStringLiteral("label")}));
}

TEST(WireRecordsTest, VoiceAnswersAreStrict) {
    // Empty text is a valid result, but a missing text is not. A null and an empty QString compare
    // equal, so QString() fits here.
    EXPECT_EQ(decode<VoiceCleanupResponse>(R"({"text":""})").text, QString());
    EXPECT_TRUE(fails<VoiceCleanupResponse>("{}"));
    // This expiry is a plain number, unlike the ISO 8601 text of the guest session.
    EXPECT_EQ(decode<RealtimeSessionResponse>(R"({"clientSecret":"ek_1","expiresAt":1772700000})"),
              (RealtimeSessionResponse{QStringLiteral("ek_1"), 1772700000}));
    EXPECT_TRUE(fails<RealtimeSessionResponse>(R"({"clientSecret":"ek_1","expiresAt":"soon"})"));
    // The null language and the absent duration both read as unset.
    EXPECT_EQ(decode<TranscriptionResponse>(R"({"text":"hi","language":null})"),
              (TranscriptionResponse{QStringLiteral("hi"), std::nullopt, std::nullopt}));
    EXPECT_TRUE(fails<TranscriptionResponse>(R"({"durationSeconds":2})"));
}
