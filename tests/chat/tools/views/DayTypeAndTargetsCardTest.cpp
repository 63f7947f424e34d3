/*
 * Checks how two chat cards combine a tool's answer with the day record held in the store. A test
 * puts a record in the fake backend's map, loads that date into the store, and reads the card's
 * display or accessible name through a model that follows the store. What the answer states comes
 * first, and the record fills gaps. Serving must come before loading, since the store sees a
 * record only when it fetches it. Some checks call the static derive functions directly and need
 * no widget.
 */
#include "chat/tools/views/SetDayTypeCard.h"
#include "chat/tools/views/SetMacroTargetsCard.h"
#include "day/DayStateCache.h"
#include "day/DayStateStore.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

// Shared by the tool answers and most records, so a record under another date counts as a
// different day.
const QString day = QStringLiteral("2025-03-04");

QJsonObject type(const QString& id, const QString& name, const QString& description) {
    return {{"id", id},
            {"name", name},
            {"description", description},
            {"isDefault", false},
            {"inferOnTraining", false}};
}

// A day record as the backend serves it: its date, the active type, the
// user's types and the day's targets.
QJsonObject record(const QString& date, const QString& activeId, const QJsonArray& types) {
    // The active type's name is a dummy "x", so a card that took its name from here and not from
    // the list of types would fail. The fractions exercise rounding: 150.5 shows as 151 and 260.4
    // as 260.
    return {{"date", date},
            {"activeTargetType", QJsonObject{{"id", activeId}, {"name", "x"}, {"description", ""}}},
            {"availableTargetTypes", types},
            {"targets",
             QJsonObject{{"kcal", 2300}, {"proteinG", 150.5}, {"carbsG", 260.4}, {"fatG", 65}}}};
}

const QJsonArray twoTypes{type("t1", "Rest day", "Fewer carbs"),
                          type("t2", "Training day", "More carbs for lifting")};

// The real day store over the fake backend, which serves one record per day.
class DayTypeAndTargetsCardTest : public ::testing::Test, protected BackendFixture {
protected:
    // The handler looks the date up at each request, so a test can replace a record between loads.
    // A date without a record gets an empty object with status 200.
    DayTypeAndTargetsCardTest() {
        signIn();
        backend.on("GET", "/api/chat/day-state", [this](const FakeBackend::Request& request) {
            const auto date = request.query.find("date");
            // Held until the reply is built, because the iterator points into the map that serve()
            // writes.
            std::lock_guard lock(mutex);
            const auto it = records.find(date == request.query.end() ? "" : date->second);
            return FakeBackend::Response::json(
                200, it == records.end() ? "{}" : QJsonDocument(it->second).toJson().toStdString());
        });
    }

    // Replaces any earlier record for the date. The store keeps its old state until the next load.
    void serve(const QString& date, const QJsonObject& json) {
        std::lock_guard lock(mutex);
        records[date.toStdString()] = json;
    }

    // A card's view of the store, as the cards' registry gives it.
    std::unique_ptr<DayStateCardModel> following() {
        // The model gets a raw pointer to the store, which as a fixture member outlives the cards
        // local to a test.
        return std::make_unique<DayStateCardModel>(&store);
    }

    // Loads `date` into the store and waits for the backend's record.
    void load(const QString& date) {
        store.load(date);
        // Needs both conditions: a refresh that ended without a state doesn't count. A timeout
        // fails the test but returns only from this helper.
        ASSERT_TRUE(waitUntil([&] { return !store.isRefreshing() && store.state(); }));
    }

    std::mutex mutex;
    std::map<std::string, QJsonObject> records;
    InMemoryDayStateCache cache;
    // Declared after the cache it points to, so it is built later and destroyed first.
    DayStateStore store{&api, &cache, &mutations, nullptr};
};

// By default it carries neither a name nor macros, which leaves both for the record to fill.
SetDayTypeOutput dayTypeAnswer(std::optional<QString> name = std::nullopt) {
    return {day, QStringLiteral("t2"), QStringLiteral("explicit"), std::move(name), std::nullopt};
}

} // namespace

// Name and description come from whichever listed type has the answer's id t2, even if the record
// is for another day. The macros need more: the record's date must match the answer's and its
// active type must be t2. That is why the second and third rows keep the name but lose the macros.
TEST_F(DayTypeAndTargetsCardTest, DayTypeCardFillsGapsOnlyFromTheSameDayAndType) {
    struct Row {
        const char* what;
        QString date;
        QString activeId;
        QJsonArray types;
        const char* name;
        std::optional<QString> description;
        bool macros;
        const char* label;
    };
    // The fallback "Day type updated" is for an id missing from the list. A matched type with an
    // empty name keeps it, which leaves two spaces in the label, and its empty description becomes
    // none.
    const Row rows[] = {
        {"the store on the day", day, "t2", twoTypes, "Training day",
         QStringLiteral("More carbs for lifting"), true,
         "Day type set to Training day for 2025-03-04. 151 grams protein, 65 grams fat, 260 grams "
         "carbs, 2300 kilocalories."},
        {"the store on another day", "2025-03-05", "t2", twoTypes, "Training day",
         QStringLiteral("More carbs for lifting"), false,
         "Day type set to Training day for 2025-03-04."},
        {"another active type", day, "t1", twoTypes, "Training day",
         QStringLiteral("More carbs for lifting"), false,
         "Day type set to Training day for 2025-03-04."},
        {"no such type", day, "t2", QJsonArray{type("t1", "Rest day", "")}, "Day type updated",
         std::nullopt, true,
         "Day type set to Day type updated for 2025-03-04. 151 grams protein, 65 grams fat, 260 "
         "grams carbs, 2300 kilocalories."},
        {"a matched type without description or name", day, "t2", QJsonArray{type("t2", "", "")},
         "", std::nullopt, true,
         "Day type set to  for 2025-03-04. 151 grams protein, 65 grams fat, 260 grams carbs, 2300 "
         "kilocalories."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        serve(row.date, record(row.date, row.activeId, row.types));
        load(row.date);
        // Built after the load, so it shows the record from the start. The store carries over from
        // row to row, hence the fresh serve and load each time.
        SetDayTypeCard card({dayTypeAnswer()}, following());
        const auto d = card.display();
        // The date is the answer's, also in the row where the store holds 2025-03-05.
        EXPECT_EQ(d.header, QStringLiteral("DAY TYPE · 2025-03-04"));
        EXPECT_EQ(d.typeName, QString::fromUtf8(row.name));
        EXPECT_EQ(d.description, row.description);
        EXPECT_EQ(d.macros.has_value(), row.macros);
        if (d.macros) {
            EXPECT_EQ(d.macros->p, 151);
            EXPECT_EQ(d.macros->f, 65);
            EXPECT_EQ(d.macros->c, 260);
            EXPECT_EQ(d.macros->kcal, 2300);
        }
        EXPECT_EQ(card.accessibleName(), QString::fromUtf8(row.label));
    }
}

// The record would give 151 protein and 260 carbs, but the answer's 160.5 and 250.4 win and round
// to 161 and 250. An empty name in the answer falls through to the record, unlike an empty name in
// a matched type, which is shown as it is.
TEST_F(DayTypeAndTargetsCardTest, DayTypeAnswerWinsOverTheStore) {
    serve(day, record(day, "t2", twoTypes));
    load(day);
    SetDayTypeOutput answer = dayTypeAnswer(QStringLiteral("Training"));
    answer.macros = DayMacros{2400, 160.5, 250.4, 70};
    const auto d = SetDayTypeCard::derive(answer, store.state());
    EXPECT_EQ(d.typeName, QStringLiteral("Training"));
    EXPECT_EQ(d.macros->p, 161);
    EXPECT_EQ(d.macros->c, 250);
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("Day type set to Training for 2025-03-04. 161 grams protein, 70 grams "
                             "fat, 250 grams carbs, 2400 kilocalories."));
    // An empty name counts as missing.
    EXPECT_EQ(SetDayTypeCard::derive(dayTypeAnswer(QString()), store.state()).typeName,
              QStringLiteral("Training day"));
}

// Both cards exist before anything is loaded, each with its own model on the one store. The test
// doesn't touch them after the load, so the new text can only reach them through those models.
TEST_F(DayTypeAndTargetsCardTest, ARecordArrivingAfterTheFirstDrawRedrawsBothCards) {
    SetDayTypeCard dayType({dayTypeAnswer()}, following());
    // The figures run protein, carbs, fat, kcal, whereas DayMacros starts with kcal.
    SetMacroTargetsCard targets({{150, 250, 70, 2300, day, QString(), QStringLiteral("t2")}},
                                following());
    EXPECT_EQ(dayType.display().typeName, QStringLiteral("Day type updated"));
    EXPECT_FALSE(dayType.display().macros);
    EXPECT_FALSE(targets.display().typeName);
    EXPECT_EQ(dayType.accessibleName(),
              QStringLiteral("Day type set to Day type updated for 2025-03-04."));

    serve(day, record(day, "t2", twoTypes));
    load(day);
    EXPECT_EQ(dayType.accessibleName(),
              QStringLiteral("Day type set to Training day for 2025-03-04. 151 grams protein, 65 "
                             "grams fat, 260 grams carbs, 2300 kilocalories."));
    // Only the type name comes from the record. The grams stay the answer's own, 250 carbs and not
    // the record's 260.
    EXPECT_EQ(targets.accessibleName(),
              QStringLiteral("New macro targets set for 2025-03-04. Training day. 150 grams "
                             "protein, 70 grams fat, 250 grams carbs, 2300 kilocalories."));
}

// With a single type even a name in the answer is hidden. With two, a non-empty name wins without
// needing an id, an empty one gives way to the id's listed name, and an unknown id shows nothing,
// with no fallback text.
TEST_F(DayTypeAndTargetsCardTest, TargetsCardShowsATypeOnlyWithTwoOrMoreTypes) {
    struct Row {
        const char* what;
        QJsonArray types;
        std::optional<QString> name;
        std::optional<QString> id;
        std::optional<QString> shown;
    };
    const Row rows[] = {
        {"one type", QJsonArray{type("t2", "Training day", "")}, QStringLiteral("Training day"),
         QStringLiteral("t2"), std::nullopt},
        {"two types, the model's name", twoTypes, QStringLiteral("Heavy day"), std::nullopt,
         QStringLiteral("Heavy day")},
        {"two types, an empty name and a matching id", twoTypes, QString(), QStringLiteral("t2"),
         QStringLiteral("Training day")},
        {"two types, an id matching none", twoTypes, std::nullopt, QStringLiteral("t9"),
         std::nullopt},
        {"two types, neither name nor id", twoTypes, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The active type is t2 in each row, so only the list, the name and the id decide the
        // result.
        serve(day, record(day, "t2", row.types));
        load(day);
        SetMacroTargetsCard card({{180.4, 250, 70, 2450, day, row.name, row.id}}, following());
        EXPECT_EQ(card.display().typeName, row.shown);
    }
}

TEST(SetMacroTargetsCardTest, HeaderGramsAndLabel) {
    // Runs without a store state. The halves pin rounding upwards: 2.5 gives 3 and 0.5 gives 1,
    // where rounding to even would give 2 and 0. An empty date leaves the header ending in its
    // separator and the label reading "set for ."
    const auto d = SetMacroTargetsCard::derive(
        {99.5, 2.5, 0.5, 2100, "", std::nullopt, std::nullopt}, std::nullopt);
    EXPECT_EQ(d.header, QStringLiteral("NEW MACRO TARGETS · "));
    EXPECT_EQ(d.totals.p, 100);
    EXPECT_EQ(d.totals.c, 3);
    EXPECT_EQ(d.totals.f, 1);
    EXPECT_EQ(d.totals.kcal, 2100);
    EXPECT_EQ(d.accessibleLabel,
              QStringLiteral("New macro targets set for . 100 grams protein, 1 grams fat, 3 grams "
                             "carbs, 2100 kilocalories."));
}
