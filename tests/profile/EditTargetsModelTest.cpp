/*
 * Drives the macro targets editor through its text fields and checks the calories it computes, the
 * texts it fills in and the request it sends. Texts are the single source: prefill writes them
 * from the day held by the world, setText replaces them, and both the calories and the saved body
 * are parsed from them. A save then ends either in the saved callback and a dismiss signal, or in
 * an error line with the texts kept. Every test builds its own world with a fake backend, so
 * answers must be set before a save.
 */
#include "profile/EditTargetsModel.h"

#include "day/DayScreenWorld.h"
#include "day/DayTimeZone.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The macro targets editor: grams typed as text, the calories that follow,
// the prefill from the day, and the one save request.

namespace {

const std::string kRoute = "/api/tools/set-macro-targets";
using Field = EditTargetsModel::Field;

// Without a typeId the day gets no activeTargetType key at all, which is the case where the saved
// body must leave out targetTypeId.
QJsonObject dayWithTargets(const QString& date, const QJsonObject& targets,
                           const std::optional<QString>& typeId = std::nullopt) {
    QJsonObject json = DayJson::day(date);
    json.insert("targets", targets);
    if (typeId)
        json.insert("activeTargetType",
                    QJsonObject{{"id", *typeId}, {"name", "Training"}, {"description", ""}});
    return json;
}

} // namespace

TEST(EditTargetsModelTest, GramsGiveCaloriesAndSaveOnlyWithinTheRange) {
    // A comma locale must not change how the texts read.
    ScopedTimeZone zone("UTC", QLocale(QLocale::German, QLocale::Germany));
    DayScreenWorld world;
    EditTargetsModel model(&world.dayState, &world.api, &world.clock, world.today(), {});
    struct Case {
        const char* protein;
        const char* carbs;
        const char* fat;
        std::optional<qint64> kcal;
        bool canSave;
    };
    // Protein and carbs count 4 kcal a gram and fat 9, so 10, 20 and 5 give 40 + 80 + 45 = 165. A
    // comma or a point may mark decimals, and spaces and tabs around the number are dropped, while
    // a line break makes it unreadable. A gram value must lie from 0 to 1000, both included. All
    // zeros do compute to 0 kcal but cannot be saved, so having a result is not enough for
    // canSave.
    const Case cases[] = {
        {"10", "20", "5", 165, true},
        {"12,5", "0", "0", 50, true},
        {" 10\t", "20", "5", 165, true},
        {"1000", "0", "0", 4000, true},
        {"1000.1", "0", "0", std::nullopt, false},
        {"-1", "0", "0", std::nullopt, false},
        {"nan", "0", "0", std::nullopt, false},
        {"inf", "0", "0", std::nullopt, false},
        {"", "20", "5", std::nullopt, false},
        {"10g", "20", "5", std::nullopt, false},
        {"\n10", "20", "5", std::nullopt, false},
        {"0", "0", "0", 0, false},
        {"0.125", "0", "0", 1, true}, // 0.5 kcal: halves away from zero
        {"1e2", "0", "0", 400, true},
    };
    // One model serves all rows, so each row has to set all three fields or it would inherit a
    // text from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protein) + " / " + c.carbs + " / " + c.fat);
        model.setText(Field::protein, QString::fromUtf8(c.protein));
        model.setText(Field::carbs, QString::fromUtf8(c.carbs));
        model.setText(Field::fat, QString::fromUtf8(c.fat));
        EXPECT_EQ(model.computedKcal(), c.kcal);
        EXPECT_EQ(model.canSave(), c.canSave);
    }
}

TEST(EditTargetsModelTest, PrefillRoundsWhatTheDayHoldsAndLeavesTheRestEmpty) {
    struct Case {
        const char* name;
        QJsonObject targets;
        QString protein, carbs, fat;
    };
    // Halves round away from zero: 152.5 becomes 153 and -2.5 becomes -3, while 70.4 becomes 70.
    // Prefill does not apply the save range, so the negative value is shown as it is. 1e300 fits
    // no integer type, and its field stays empty like that of a missing target.
    const Case cases[] = {
        {"rounded, one missing", {{"proteinG", 152.5}, {"fatG", 60}}, "153", "", "60"},
        {"none", {}, "", "", ""},
        {"beyond any whole number",
         {{"proteinG", 1e300}, {"carbsG", -2.5}, {"fatG", 70.4}},
         "",
         "-3",
         "70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayScreenWorld world;
        world.show(dayWithTargets(world.today(), c.targets));
        EditTargetsModel model(&world.dayState, &world.api, &world.clock, world.today(), {});
        QSignalSpy focus(&model, &EditTargetsModel::focusRequested);
        model.prefill();
        EXPECT_EQ(model.text(Field::protein), c.protein);
        EXPECT_EQ(model.text(Field::carbs), c.carbs);
        EXPECT_EQ(model.text(Field::fat), c.fat);
        // Focus is asked for once and on protein, even when there was nothing to fill in.
        ASSERT_EQ(focus.count(), 1);
        EXPECT_EQ(focus[0][0].value<Field>(), Field::protein);
    }
}

TEST(EditTargetsModelTest, SavesTheParsedGramsForItsDayAndTheDayTypeOnlyWhenThereIsOne) {
    DayScreenWorld world;
    world.answer(kRoute, 200, {{"targetId", "t1"}, {"error", ""}});
    for (const bool withType : {false, true}) {
        SCOPED_TRACE(withType);
        // The day on show is today while the model edits tomorrow: the prefill and the day type
        // come from the held day, the effectiveDate from the model's own.
        world.show(
            dayWithTargets(world.today(), {{"proteinG", 152.5}, {"fatG", 60}},
                           withType ? std::optional(QStringLiteral("type-rest")) : std::nullopt));
        // Drops what earlier steps and the first loop pass sent, so that the count below covers
        // this save alone.
        world.backend.forgetRequests();
        int saved = 0;
        EditTargetsModel model(&world.dayState, &world.api, &world.clock, world.offset(1),
                               [&] { ++saved; });
        QSignalSpy dismissed(&model, &EditTargetsModel::dismissRequested);
        model.prefill();
        // Typed with a comma, it has to reach the body as the number 200.5.
        model.setText(Field::carbs, QStringLiteral("200,5"));
        Haptics::clearRecorded();
        await(model.save());
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_FALSE(model.busy());
        EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
        const auto requests = world.requestsTo(kRoute);
        ASSERT_EQ(requests.size(), 1u);
        // Protein is 153 and not the day's 152.5, because the save parses the rounded text that
        // prefill wrote.
        QJsonObject expected{
            {"proteinG", 153}, {"carbsG", 200.5}, {"fatG", 60}, {"effectiveDate", world.offset(1)}};
        if (withType)
            expected.insert("targetTypeId", "type-rest");
        EXPECT_EQ(DayScreenWorld::bodyOf(requests[0]), expected);
    }
}

TEST(EditTargetsModelTest, EachFailureHasItsLineKeepsTheTextsAndCallsNothing) {
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString line;
    };
    // The status picks the line: 400 blames the input, 500 and 401 blame the connection, and a 200
    // whose body holds an error gets the third text. The backend's own wording is not shown.
    const Case cases[] = {
        {"refused input",
         400,
         {{"error", "too_much"}},
         QStringLiteral("Enter your protein, carbs and fat in grams.")},
        {"server",
         500,
         {{"error", "boom"}},
         QStringLiteral("Could not save. Check your connection and try again.")},
        {"unauthorized",
         401,
         {{"error", "unauthorized"}},
         QStringLiteral("Could not save. Check your connection and try again.")},
        {"the tool's refusal",
         200,
         {{"error", "invalid_targets"}},
         QStringLiteral("Could not save. Please try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayScreenWorld world;
        world.answer(kRoute, c.status, c.body);
        int saved = 0;
        EditTargetsModel model(&world.dayState, &world.api, &world.clock, world.today(),
                               [&] { ++saved; });
        QSignalSpy dismissed(&model, &EditTargetsModel::dismissRequested);
        model.setText(Field::protein, QStringLiteral("150"));
        model.setText(Field::carbs, QStringLiteral("200"));
        model.setText(Field::fat, QStringLiteral("70"));
        await(model.save());
        EXPECT_EQ(model.errorText(), c.line);
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_EQ(model.text(Field::protein), QStringLiteral("150"));
        // No day held: no day type in the body.
        ASSERT_EQ(world.requestsTo(kRoute).size(), 1u);
        EXPECT_FALSE(DayScreenWorld::bodyOf(world.requestsTo(kRoute)[0]).contains("targetTypeId"));
    }
}

TEST(EditTargetsModelTest, ASaveOutlivesItsSheetAndTheDayLineNamesAnotherDay) {
    DayScreenWorld world;
    world.answer(kRoute, 200, {{"targetId", "t1"}});
    int saved = 0;
    auto model = std::make_unique<EditTargetsModel>(&world.dayState, &world.api, &world.clock,
                                                    world.today(), [&] { ++saved; });
    EXPECT_EQ(model->dayLine(), QString());
    model->setText(Field::protein, QStringLiteral("100"));
    model->setText(Field::carbs, QStringLiteral("100"));
    model->setText(Field::fat, QStringLiteral("50"));
    // The returned task is dropped on purpose: the save has to go on without anyone awaiting it.
    model->save();
    EXPECT_TRUE(model->busy());
    // The model dies with its request still out. The callback must run all the same, so what it
    // captures has to outlive the model, as saved does here.
    model.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved == 1; }));

    EditTargetsModel tomorrow(&world.dayState, &world.api, &world.clock, world.offset(1), {});
    EXPECT_EQ(tomorrow.dayLine(), QStringLiteral("Applies to TOMORROW"));
}
