// The stand-in backend's training routes: the catalogue, logging and undoing
// training on a day, and the day's suggestion on a day with a training slot.

#include "BackendCallsTest.h"
#include "day/DayState.h"
#include "net/JsonReader.h"
#include "support/QtPrinters.h"

#include <QDate>

#include <optional>

namespace {

// These tests call the training routes directly and then read the day or the catalogue again to
// see what the call changed. Slot checks use tomorrow, where the training slot starts out not
// done, so a change of state can be put down to the test's own calls. Answers are checked partly
// as raw JSON and partly through DayState, the app's own decoding.
class TrainingRoutesTest : public BackendCallsTest {
protected:
    TrainingRoutesTest()
        : BackendCallsTest(/*seedDemoDays=*/true) {}

    // Tomorrow: the demo week has logged no training there yet.
    const QString tomorrow =
        QDate::fromString(today, "yyyy-MM-dd").addDays(1).toString("yyyy-MM-dd");

    // Fetches the day on each call, so it reports the state after the latest change. An unknown
    // slot id gives an empty string, which equals none of the states the tests expect.
    QString slotState(const std::string& token, const QString& slotId) {
        for (const QJsonValue& slot : day(token, tomorrow)["slots"].toArray()) {
            if (slot["slotId"] == slotId)
                return slot["state"].toString();
        }
        return {};
    }
};

TEST_F(TrainingRoutesTest, TrainingIsListedLoggedAndUndone) {
    const std::string token = signIn("ada@example.com");
    const Answer types = call("POST", "/api/tools/list-training-types", {}, token);
    ASSERT_EQ(types.status, 200);
    const QJsonArray list = types.json["types"].toArray();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list[0]["name"], "Running");
    EXPECT_EQ(list[0]["sheetValueKind"], "minutes");
    EXPECT_TRUE(types.json["categories"].toArray().contains("Cardio"));

    // The day with a training slot carries a suggestion the app reads.
    const DayState before = DayState::fromJson(JsonReader(day(token, tomorrow)));
    ASSERT_TRUE(before.trainingSuggestion.has_value());
    ASSERT_TRUE(before.trainingSuggestion->ranked.has_value());
    // The ranking has as many entries as the catalogue has types, so it is not cut down to a few
    // top picks.
    EXPECT_EQ(before.trainingSuggestion->ranked->size(), list.size());
    EXPECT_EQ(slotState(token, "slot-training"), "upcoming");

    // One session has a duration and the other has none, which shows that durationMins may be left
    // out.
    const Answer logged =
        call("POST", "/api/tools/log-training",
             {{"localDate", tomorrow},
              {"sessions", QJsonArray{QJsonObject{{"type", "Running"}, {"durationMins", 30}},
                                      QJsonObject{{"type", "Squats"}}}}},
             token);
    ASSERT_EQ(logged.status, 200) << logged.body;
    const QJsonArray sessions = logged.json["sessions"].toArray();
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0]["durationMins"], 30);
    EXPECT_EQ(slotState(token, "slot-training"), "done");
    const QJsonArray training = day(token, tomorrow)["training"].toArray();
    EXPECT_EQ(training.size(), 2);

    // Someone else cannot delete it; the owner can.
    const Answer foreign = call("POST", "/api/tools/delete-training",
                                {{"ids", QJsonArray{sessions[0]["id"], sessions[1]["id"]}}},
                                signIn("bob@example.com"));
    EXPECT_EQ(foreign.json["deletedCount"], 0);
    const Answer undone = call("POST", "/api/tools/delete-training",
                               {{"ids", QJsonArray{sessions[0]["id"], sessions[1]["id"]}}}, token);
    EXPECT_EQ(undone.json["deletedCount"], 2);
    // The slot's state follows the logged training: with both sessions gone it falls back from
    // done to upcoming.
    EXPECT_EQ(slotState(token, "slot-training"), "upcoming");

    // Refusals come in the envelope.
    EXPECT_EQ(call("POST", "/api/tools/log-training",
                   {{"localDate", "tomorrow"}, {"sessions", QJsonArray{}}}, token)
                  .json.contains("error"),
              true);
    // Here the date is valid and a session is present, but its type is only a space, so a blank
    // type has to be refused too.
    EXPECT_EQ(call("POST", "/api/tools/log-training",
                   {{"localDate", today}, {"sessions", QJsonArray{QJsonObject{{"type", " "}}}}},
                   token)
                  .json.contains("error"),
              true);
    EXPECT_EQ(call("POST", "/api/tools/list-training-types", {}, "bad-token").status, 401);
}

TEST_F(TrainingRoutesTest, EachUserKeepsACatalogueOfTheirOwn) {
    const std::string ada = signIn("ada@example.com");
    const std::string bob = signIn("bob@example.com");
    const auto list = [&](const std::string& token) {
        return call("POST", "/api/tools/list-training-types", {}, token).json;
    };
    // Matches the name exactly, including case, and returns an empty object if there is no such
    // type, so isEmpty() serves as the test for absence.
    const auto find = [](const QJsonObject& catalogue, const QString& name) {
        for (const QJsonValue& type : catalogue["types"].toArray())
            if (type["name"] == name)
                return type.toObject();
        return QJsonObject{};
    };
    // Bob's count is taken before Ada adds a type, as the baseline for showing that her change
    // does not reach him.
    const int seeded = list(bob)["types"].toArray().size();

    // The spaces around the name are deliberate: " Rowing " has to be stored as "Rowing".
    const Answer added = call("POST", "/api/tools/add-training-type",
                              {{"name", " Rowing "},
                               {"category", "Cardio"},
                               {"sheetColumn", "F"},
                               {"sheetValueKind", "minutes"}},
                              ada);
    ASSERT_EQ(added.status, 200) << added.body;
    const QJsonObject rowing = added.json["type"].toObject();
    EXPECT_EQ(rowing["name"], "Rowing");
    EXPECT_EQ(rowing["sheetColumn"], "F");
    // toInt() gives 0 for a missing key, so this also fails if no sort order was sent.
    EXPECT_GT(rowing["sortOrder"].toInt(), 0);
    // A taken name, in any case, is refused in words the app recognises.
    const Answer taken = call("POST", "/api/tools/add-training-type", {{"name", "rowing"}}, ada);
    EXPECT_TRUE(taken.json["error"].toString().contains("already exists")) << taken.body;
    // Bob's catalogue did not change.
    EXPECT_EQ(list(bob)["types"].toArray().size(), seeded);
    EXPECT_TRUE(find(list(bob), "Rowing").isEmpty());

    // Nulls clear the mapping; clearCategory clears the category; absent keys stay.
    const Answer updated = call("POST", "/api/tools/update-training-type",
                                {{"typeId", rowing["id"]},
                                 {"sheetColumn", QJsonValue::Null},
                                 {"sheetValueKind", QJsonValue::Null},
                                 {"clearCategory", true}},
                                ada);
    ASSERT_EQ(updated.status, 200) << updated.body;
    const QJsonObject changed = updated.json["type"].toObject();
    EXPECT_EQ(changed["name"], "Rowing");
    // Cleared fields are left out of the answer altogether; a key present with a null value would
    // fail these checks.
    EXPECT_FALSE(changed.contains("sheetColumn"));
    EXPECT_FALSE(changed.contains("sheetValueKind"));
    EXPECT_FALSE(changed.contains("category"));
    // Renaming is held to the same rule as adding: "running" collides with the "Running" already
    // in the catalogue, although the case differs.
    EXPECT_TRUE(call("POST", "/api/tools/update-training-type",
                     {{"typeId", rowing["id"]}, {"name", "running"}}, ada)
                    .json["error"]
                    .toString()
                    .contains("already exists"));

    // Logging sets lastLoggedAt; removing the type keeps the history.
    call("POST", "/api/tools/log-training",
         {{"localDate", today}, {"sessions", QJsonArray{QJsonObject{{"type", "rowing"}}}}}, ada);
    // The session was logged as "rowing", so the date appears on "Rowing" only if logging matches
    // types without regard to case.
    EXPECT_EQ(find(list(ada), "Rowing")["lastLoggedAt"], today);
    const Answer removed =
        call("POST", "/api/tools/remove-training-type", {{"typeId", rowing["id"]}}, ada);
    EXPECT_EQ(removed.json["removed"], true);
    EXPECT_TRUE(find(list(ada), "Rowing").isEmpty());
    const QJsonArray training = day(ada, today)["training"].toArray();
    // The entry keeps the text it was logged with, "rowing", and its own id, so the history does
    // not depend on the type still being in the catalogue.
    EXPECT_TRUE(std::any_of(training.begin(), training.end(), [](const QJsonValue& entry) {
        return entry["type"] == "rowing" && !entry["id"].toString().isEmpty();
    }));
}

TEST_F(TrainingRoutesTest, TheDayServesTheFocusTheTrainingSlotWasGiven) {
    const std::string token = signIn("ada@example.com");
    const QJsonArray types =
        call("POST", "/api/tools/list-training-types", {}, token).json["types"].toArray();
    ASSERT_FALSE(types.isEmpty());
    const QJsonObject type = types[0].toObject();
    // The slot as the training card reads it, through the app's own decoding.
    const auto binding = [&]() -> std::optional<DaySlotTrainingBinding> {
        const DayState state = DayState::fromJson(JsonReader(day(token, tomorrow)));
        for (const DaySlotInstance& slot : state.slots_.value_or(QList<DaySlotInstance>())) {
            if (slot.slotId == "slot-training")
                return slot.trainingBinding;
        }
        ADD_FAILURE() << "no training slot";
        return std::nullopt;
    };
    // Merges the given keys into a fixed body, so each call sends just the focus it names. The
    // ASSERT inside leaves only this lambda, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto focus = [&](const QJsonObject& change) {
        QJsonObject body{{"action", "changeTrainingBinding"}, {"slotId", "slot-training"}};
        for (auto it = change.begin(); it != change.end(); ++it)
            body.insert(it.key(), it.value());
        const Answer answer = call("POST", "/api/tools/update-day-slot", body, token);
        ASSERT_EQ(answer.status, 200) << answer.body;
    };
    EXPECT_FALSE(binding()); // all training

    ASSERT_NO_FATAL_FAILURE(focus({{"trainingCategory", "Cardio"}}));
    std::optional<DaySlotTrainingBinding> shown = binding();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, DayTrainingBindingKind::category);
    // value_or() turns a missing value into an empty string, so the comparison fails cleanly where
    // reading an empty optional would not be valid.
    EXPECT_EQ(shown->value.value_or(QString()), "Cardio");

    // Sent while the category focus is still in force, so this also shows that a type replaces a
    // category.
    ASSERT_NO_FATAL_FAILURE(focus({{"trainingTypeId", type["id"]}}));
    shown = binding();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, DayTrainingBindingKind::type);
    EXPECT_EQ(shown->typeId.value_or(QString()), type["id"].toString());
    // Only the type's id was sent; the name served with it has to be filled in by the backend.
    EXPECT_EQ(shown->value.value_or(QString()), type["name"].toString());

    // With neither a category nor a type in the body, the change removes the focus and the slot is
    // back to all training.
    ASSERT_NO_FATAL_FAILURE(focus({}));
    EXPECT_FALSE(binding());
}

} // namespace
