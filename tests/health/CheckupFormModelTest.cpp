/*
 * Tests the daily checkup form from its parsing helpers up to complete saves, against a fake
 * backend and a scheduler that moves only when told to. Text set in a form starts a delayed
 * autosave; advancing the scheduler by that delay sends the weight first and then the other
 * values, either as check-ins or as daily metrics, depending on where the day's fields come from.
 * Network answers still arrive asynchronously, so the tests advance the delay and then poll until
 * the form is idle. Later tests hold a request open with a gate to see what happens when edits,
 * closing or sign-out overlap with a save.
 */
#include "health/CheckupFormModel.h"

#include "day/DayScreenWorld.h"
#include "health/HealthScreens.h"
#include "health/TrainingLinkPickerModel.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// The checkup form over the fake backend and a manual clock: which rows show,
// what the day copies into the form, what each save sends, the status row's
// states and the catch-up footer.

namespace {

using State = CheckupFormModel::AutosaveState;

// The label is the key in capitals, so the two cannot be confused in a check. Without a slot the
// key is left out of the JSON.
QJsonObject field(const QString& key, const QString& kind = QStringLiteral("number"),
                  const std::optional<QString>& slot = std::nullopt) {
    QJsonObject json{{"key", key}, {"label", key.toUpper()}, {"inputKind", kind}};
    if (slot)
        json.insert("slot", *slot);
    return json;
}

// Adds a training link with one type, whose id is the name with "t-" in front: "Running" gives
// "t-Running". The field is taken by value, so the caller's copy stays unlinked.
QJsonObject linked(QJsonObject json, const QString& typeName) {
    json.insert("trainingLink", QJsonObject{{"typeIds", QJsonArray{"t-" + typeName}},
                                            {"typeNames", QJsonArray{typeName}}});
    return json;
}

// Answers each kind of save with success, so a test only sets the answer it wants to differ.
// Models made by form() report into savedCalls through a lambda that captures this world, so the
// world has to outlive them.
struct CheckupWorld : DayScreenWorld {
    std::function<void()> onSaved = [this] { ++savedCalls; };
    int savedCalls = 0;

    CheckupWorld() {
        answer("/api/tools/log-weight", 200, {{"id", "w1"}});
        answer("/api/tools/log-checkup", 200, {{"localDate", today()}});
        answer("/api/tools/log-daily-metrics", 200, {{"localDate", today()}});
        answer("/api/checkup/field-training-link", 200, {});
        answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
    }

    // A day of `date` with these field definitions and logged values.
    QJsonObject day(const QString& date, const QString& source, const QJsonArray& fields,
                    const QJsonArray& logged = {}) const {
        QJsonObject json = DayJson::day(date);
        json.insert("checkupFieldDefs", QJsonObject{{"source", source}, {"fields", fields}});
        // With nothing logged the key is absent, which is not the same as an empty list of values.
        if (!logged.isEmpty())
            json.insert("checkupToday", QJsonObject{{"values", logged}, {"slots", QJsonArray{}}});
        return json;
    }
    static QJsonObject value(const QString& key, const QString& text) {
        return {{"key", key}, {"value", text}};
    }
    static QJsonObject weighIn(double kg, const QString& loggedAt) {
        return {{"weightKg", kg}, {"loggedAt", loggedAt}};
    }

    // Calls appear() as the screen would, so the day's values are already copied when the form is
    // returned. Tests that build a model directly have to do this themselves if they need it.
    std::unique_ptr<CheckupFormModel> form(const QString& date,
                                           std::optional<QString> slotKey = std::nullopt) {
        auto model = std::make_unique<CheckupFormModel>(&api, &clock, &scheduler, &dayState, date,
                                                        std::move(slotKey), onSaved);
        model->appear();
        return model;
    }
    // The delay is virtual and passes at once, but the requests after it are not, hence the
    // polling. A form with nothing to send also ends up idle, so callers still have to check which
    // requests were made.
    void finishSave(CheckupFormModel& model) {
        scheduler.advance(CheckupFormModel::autosaveDelayMs);
        EXPECT_TRUE(waitUntil([&] { return model.isIdle(); }));
    }
    // Sums the three kinds of save, so a test can tell that nothing at all was sent.
    std::size_t logCount() const {
        return requestsTo("/api/tools/log-weight").size() +
               requestsTo("/api/tools/log-checkup").size() +
               requestsTo("/api/tools/log-daily-metrics").size();
    }
};

QStringList keys(const QList<DayCheckupField>& fields) {
    QStringList list;
    for (const DayCheckupField& f : fields)
        list.append(f.key);
    return list;
}

} // namespace

// A comma counts as the decimal point, and spaces and tabs around the number are ignored, but a
// line break or a unit makes the text invalid. "1e400" is too large for a double and is refused
// along with the written infinities.
TEST(CheckupFormModelTest, NumbersAreReadWholeInTheCLocaleAndMustBeFinite) {
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"72.5", 72.5},  {"72,5", 72.5}, {" \t72 ", 72.0}, {"7.25e1", 72.5},
        {"72.5 kg", {}}, {"72.5.1", {}}, {"\n72", {}},     {"", {}},
        {"nan", {}},     {"inf", {}},    {"-inf", {}},     {"1e400", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckupFormModel::parseNumber(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(CheckupFormModelTest, AWeighInsDayIsItsLocalDateWhenItCarriesAZone) {
    // Built in local time, so the result holds in whatever zone the test runs. Five hours behind
    // UTC, for example, the UTC text reads 04:30 on the 16th although the local day is still the
    // 15th.
    const QDateTime lateEvening(QDate(2026, 12, 15), QTime(23, 30));
    const QString utc = lateEvening.toUTC().toString(Qt::ISODate);
    // The same moment written with an offset of minus twelve hours; it too has to be turned into
    // local time before the dates are compared.
    const QString offset = lateEvening.toOffsetFromUtc(-12 * 3600).toString(Qt::ISODate);
    EXPECT_TRUE(CheckupFormModel::loggedOnDay(utc, "2026-12-15")) << utc.toStdString();
    EXPECT_TRUE(CheckupFormModel::loggedOnDay(offset, "2026-12-15")) << offset.toStdString();
    EXPECT_FALSE(CheckupFormModel::loggedOnDay(utc, "2026-12-16"));
    // Without a zone, or not a time at all: by prefix.
    EXPECT_TRUE(CheckupFormModel::loggedOnDay("2026-12-15T23:30:00", "2026-12-15"));
    // This text cannot be read as a time, yet its first ten characters are the date and that is
    // enough.
    EXPECT_TRUE(CheckupFormModel::loggedOnDay("2026-12-15 sometime", "2026-12-15"));
    EXPECT_FALSE(CheckupFormModel::loggedOnDay("yesterday", "2026-12-15"));
}

// First checks which fields a slot shows, then when the weight row shows for each pairing of the
// weight field's slot with the form's slot.
TEST(CheckupFormModelTest, RowsAndTheWeightRowFollowTheSlot) {
    const QList<DayCheckupField> fields = [] {
        QList<DayCheckupField> list;
        const std::optional<QString> slotList[] = {std::nullopt, "morning", "evening", "both",
                                                   "Evening"};
        for (int i = 0; i < 5; ++i) {
            DayCheckupField f;
            // Names the fields "a" to "e" in the order of the slots above, so "d" is the one for
            // both and "e" the one with the unknown text.
            f.key = QString(QChar(u'a' + i));
            f.slot = slotList[i];
            list.append(f);
        }
        return list;
    }();
    // A form without a slot shows every field. With "morning" the field without a slot and the
    // unknown "Evening" are included, since both fall back to morning; with "noon" only the field
    // for both is left.
    EXPECT_EQ(keys(CheckupFormModel::visibleFields(fields, std::nullopt)),
              QStringList({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(keys(CheckupFormModel::visibleFields(fields, "morning")),
              QStringList({"a", "b", "d", "e"}));
    EXPECT_EQ(keys(CheckupFormModel::visibleFields(fields, "evening")), QStringList({"c", "d"}));
    EXPECT_EQ(keys(CheckupFormModel::visibleFields(fields, "noon")), QStringList({"d"}));

    // The weight row per slot of the day's "weight" field, for the slot keys
    // none, "morning", "evening", "noon".
    const struct {
        std::optional<QString> weightSlot;
        bool hasWeightField;
        bool shows[4];
    } rows[] = {
        {std::nullopt, true, {true, true, false, false}},
        {"morning", true, {true, true, false, false}},
        {"evening", true, {true, false, true, false}},
        {"both", true, {true, true, true, true}},
        {"Evening", true, {true, true, false, false}},
        {std::nullopt, false, {true, true, false, false}},
    };
    // The order must match the columns of shows above. A weight field for the evening, for
    // instance, has false in the second column because the second key is "morning".
    const std::optional<QString> slotKeys[] = {std::nullopt, "morning", "evening", "noon"};
    CheckupWorld world;
    for (const auto& row : rows) {
        QJsonArray defs{field("sleep")};
        if (row.hasWeightField)
            defs.append(field("weight", "number", row.weightSlot));
        world.show(world.day(world.today(), "sheet", defs));
        for (int i = 0; i < 4; ++i) {
            // Neither check needs the day's values copied, so appear() is left out and the saved
            // callback is empty.
            CheckupFormModel model(&world.api, &world.clock, &world.scheduler, &world.dayState,
                                   world.today(), slotKeys[i], {});
            EXPECT_EQ(model.showsWeight(), row.shows[i])
                << row.weightSlot.value_or("none").toStdString() << " / "
                << slotKeys[i].value_or("none").toStdString();
            // The day's own "weight" field never gets a row of its own.
            EXPECT_FALSE(keys(model.rows()).contains("weight"));
        }
    }
}

// Copying is tracked for each key, not for the form as a whole, so one reload can fill an
// untouched field and still leave a typed one alone.
TEST(CheckupFormModelTest, TheDaysValuesAreCopiedOnceAndNeverOverTyping) {
    CheckupWorld world;
    const QJsonArray defs{field("sleep"), field("energy"), field("mood", "text"),
                          linked(field("steps"), "Running")};
    world.show(world.day(world.today(), "sheet", defs,
                         {CheckupWorld::value("sleep", "7"), CheckupWorld::value("weight", "80"),
                          CheckupWorld::value("steps", "9000")}));
    auto form = world.form(world.today());
    EXPECT_EQ(form->value("sleep"), "7");
    EXPECT_EQ(form->value("weight"), ""); // the weight comes from the weigh-in only
    EXPECT_EQ(form->value("steps"), "");  // training rows show their own state
    EXPECT_TRUE(form->hasAnyValue());

    // "energy" had no value and "sleep" was copied as "7"; typing into either one protects it from
    // the reload below.
    form->setValue("energy", "8");
    form->setValue("sleep", "6");
    // The day reloads with values for a typed key and a seeded key: both stay.
    world.show(world.day(world.today(), "sheet", defs,
                         {CheckupWorld::value("sleep", "9"), CheckupWorld::value("energy", "3"),
                          CheckupWorld::value("mood", "calm")}));
    EXPECT_EQ(form->value("energy"), "8");
    EXPECT_EQ(form->value("sleep"), "6");
    // "mood" had neither been typed nor copied before, so the reload may still fill it.
    EXPECT_EQ(form->value("mood"), "calm");

    // The store showing another day copies nothing.
    auto other = world.form(world.offset(-1));
    // The store holds today while this form is for yesterday, so neither values nor a weight hint
    // may come across.
    EXPECT_FALSE(other->hasAnyValue());
    EXPECT_FALSE(other->weightPlaceholder());
}

TEST(CheckupFormModelTest, TodaysWeighInFillsTheRowAndAnEarlierOneIsOnlyAPlaceholder) {
    CheckupWorld world;
    QJsonObject day = world.day(world.today(), "sheet", {field("sleep")});
    // A time without a zone is matched by its date prefix, so this weigh-in belongs to today
    // wherever the test runs.
    day.insert("latestWeight", CheckupWorld::weighIn(72.5, world.today() + "T07:10:00"));
    world.show(day);
    auto form = world.form(world.today());
    // A copied weight is shown without padding, as "72.5", and the hint is absent because the row
    // has a value.
    EXPECT_EQ(form->value("weight"), "72.5");
    EXPECT_FALSE(form->weightPlaceholder());

    // A weigh-in stamped late yesterday in UTC is yesterday's, whatever its text begins with.
    const QDateTime yesterdayLate(QDate::fromString(world.offset(-1), Qt::ISODate), QTime(23, 50));
    day.insert("latestWeight",
               CheckupWorld::weighIn(80, yesterdayLate.toUTC().toString(Qt::ISODate)));
    world.show(day);
    // A second form is needed because the first already holds a copied weight. The old weigh-in
    // leaves the value empty, so it is not sent as if it had been measured today.
    auto next = world.form(world.today());
    EXPECT_EQ(next->value("weight"), "");
    EXPECT_EQ(next->weightPlaceholder(), "80");
}

// Runs a table of typed values through one autosave each and compares the bodies sent to the three
// endpoints, the final state and the number of saved reports.
TEST(CheckupFormModelTest, EachSaveSendsWhatTheFormAndItsSourceCallFor) {
    CheckupWorld world;
    const QJsonArray sheetDefs{field("weight"),         field("sleep"),
                               field("energy"),         field("mood", "text"),
                               field("done", "yes-no"), linked(field("run"), "Running")};
    const QJsonArray defaultDefs{field("weight"), field("sleep"), field("energy")};

    // An empty list of bodies means the endpoint must not be called at all. The typed values are a
    // list of pairs, so they are entered in the order written.
    struct Case {
        const char* name;
        QString source;
        QJsonArray defs;
        QList<QPair<QString, QString>> typed;
        QJsonArray weightBodies;
        QJsonArray checkupBodies;
        QJsonArray metricsBodies;
        State state;
    };
    const QString today = world.today();
    // In the "sheet" case " 7 " is trimmed to "7", the blank "energy" is skipped, and "run" is
    // left out because a training link fills it. In the "default" case "7,5" becomes 7.5 hours of
    // sleep and "energy" is not sent. Where no number can be read, or the default fields lack
    // "sleep", nothing goes out and the state stays idle.
    const Case cases[] = {
        {"comma",
         "sheet",
         sheetDefs,
         {{"weight", "72,5"}},
         {QJsonObject{{"weightKg", 72.5}}},
         {},
         {},
         State::saved},
        {"unit", "sheet", sheetDefs, {{"weight", "72.5 kg"}}, {}, {}, {}, State::idle},
        {"nan", "sheet", sheetDefs, {{"weight", "nan"}}, {}, {}, {}, State::idle},
        {"sheet",
         "sheet",
         sheetDefs,
         {{"sleep", " 7 "}, {"mood", "ok\n"}, {"done", "yes"}, {"run", "x"}, {"energy", "  "}},
         {},
         {QJsonObject{
             {"localDate", today},
             {"checkins", QJsonArray{QJsonObject{{"fieldKey", "sleep"}, {"value", "7"}},
                                     QJsonObject{{"fieldKey", "mood"}, {"value", "ok"}},
                                     QJsonObject{{"fieldKey", "done"}, {"value", "yes"}}}}}},
         {},
         State::saved},
        {"default",
         "default",
         defaultDefs,
         {{"weight", "70"}, {"sleep", "7,5"}, {"energy", "9"}},
         {QJsonObject{{"weightKg", 70}}},
         {},
         {QJsonObject{{"sleepH", 7.5}, {"localDate", today}}},
         State::saved},
        {"default without sleep",
         "default",
         QJsonArray{field("energy")},
         {{"sleep", "7"}, {"energy", "9"}},
         {},
         {},
         {},
         State::idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One world serves all cases, so the requests and the count of the case before are dropped
        // first.
        world.backend.forgetRequests();
        world.savedCalls = 0;
        world.show(world.day(today, c.source, c.defs));
        auto form = world.form(today);
        for (const auto& [key, text] : c.typed)
            form->setValue(key, text);
        world.finishSave(*form);
        // Collects the bodies in the order sent; a repeated request would add an entry and fail
        // the comparison.
        const auto bodies = [&](const std::string& path) {
            QJsonArray list;
            for (const auto& request : world.requestsTo(path))
                list.append(CheckupWorld::bodyOf(request));
            return list;
        };
        EXPECT_EQ(bodies("/api/tools/log-weight"), c.weightBodies);
        EXPECT_EQ(bodies("/api/tools/log-checkup"), c.checkupBodies);
        EXPECT_EQ(bodies("/api/tools/log-daily-metrics"), c.metricsBodies);
        EXPECT_EQ(form->autosaveState(), c.state);
        // One save is reported once even if it took two requests, as in the "default" case with a
        // weight and a metric.
        EXPECT_EQ(world.savedCalls, c.state == State::saved ? 1 : 0);
    }
}

// An empty text has to be sent to clear a value the backend holds. "mood" is blank too but was
// never logged, so there is nothing to clear and it stays out of the body.
TEST(CheckupFormModelTest, AClearedValueLoggedTodayIsSentEmptyAndANeverLoggedBlankIsNot) {
    CheckupWorld world;
    world.show(world.day(world.today(), "sheet", {field("energy"), field("mood", "text")},
                         {CheckupWorld::value("energy", "5")}));
    auto form = world.form(world.today());
    form->setValue("energy", "");
    world.finishSave(*form);
    ASSERT_EQ(world.requestsTo("/api/tools/log-checkup").size(), 1u);
    EXPECT_EQ(CheckupWorld::bodyOf(world.requestsTo("/api/tools/log-checkup")[0])["checkins"],
              (QJsonArray{QJsonObject{{"fieldKey", "energy"}, {"value", ""}}}));
}

TEST(CheckupFormModelTest, APastDaysWeightIsLoggedAtItsLocalNoon) {
    // The zone belongs to the whole process, so the old value is kept and put back for the tests
    // that follow.
    const QByteArray oldZone = qgetenv("TZ");
    // The sign in these zone names is reversed, so minus one means ahead of UTC.
    qputenv("TZ", "Etc/GMT-1"); // one hour ahead of UTC
    // Makes the C library read the changed variable; setting it alone need not affect later time
    // conversions.
    tzset();
    {
        // The world and the form live in an inner block, so they are gone before the zone changes
        // back.
        CheckupWorld world;
        world.show(world.day("2026-12-15", "default", {field("weight")}));
        auto form = world.form("2026-12-15");
        form->setValue("weight", "71");
        world.finishSave(*form);
        ASSERT_EQ(world.requestsTo("/api/tools/log-weight").size(), 1u);
        // Noon local time is 11:00 in UTC with this zone. A weight for today is sent without
        // loggedAt, as the table of saves above shows; only a past day needs the time.
        EXPECT_EQ(CheckupWorld::bodyOf(world.requestsTo("/api/tools/log-weight")[0]),
                  (QJsonObject{{"weightKg", 71}, {"loggedAt", "2026-12-15T11:00:00Z"}}));
    }
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again and not set to an empty text.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

// Follows one form through three sources of a weight: copied from the day, taken from a scale and
// typed. Only the typed one may cause a weight request.
TEST(CheckupFormModelTest, AWeightTheBackendHoldsIsNotSentAgain) {
    CheckupWorld world;
    QJsonObject day = world.day(world.today(), "sheet", {field("weight"), field("sleep")});
    day.insert("latestWeight", CheckupWorld::weighIn(72.5, world.today() + "T07:10:00"));
    world.show(day);
    auto form = world.form(world.today());

    // The copied weigh-in goes nowhere when another field is saved.
    form->setValue("sleep", "7");
    world.finishSave(*form);
    EXPECT_TRUE(world.requestsTo("/api/tools/log-weight").empty());

    // A scale weigh-in shows two decimals, is reported, and is not re-sent.
    form->applyScaleWeight(71.2);
    EXPECT_EQ(form->value("weight"), "71.20");
    // One report comes from the saved "sleep", the second from the scale.
    EXPECT_EQ(world.savedCalls, 2);
    form->setValue("sleep", "8");
    world.finishSave(*form);
    EXPECT_TRUE(world.requestsTo("/api/tools/log-weight").empty());

    // A changed weight is sent once, not again with the next save.
    form->setValue("weight", "71.4");
    // The first save sends 71.4 and remembers it, so the next one, started by "sleep", sends no
    // weight. That leaves one weight request for the whole test.
    world.finishSave(*form);
    form->setValue("sleep", "6");
    world.finishSave(*form);
    ASSERT_EQ(world.requestsTo("/api/tools/log-weight").size(), 1u);
    EXPECT_EQ(CheckupWorld::bodyOf(world.requestsTo("/api/tools/log-weight")[0])["weightKg"], 71.4);
}

// Each change restarts the delay. The first edit alone would be sent at 800 ms, but the second at
// 500 ms moves that to 1300 ms, so nothing has gone out at 1299 and one request follows a
// millisecond later.
TEST(CheckupFormModelTest, TypingSavesOnceAfterTheLastKeystroke) {
    CheckupWorld world;
    world.show(world.day(world.today(), "default", {field("sleep")}));
    auto form = world.form(world.today());
    QSignalSpy states(form.get(), &CheckupFormModel::autosaveStateChanged);
    form->setValue("sleep", "7");
    // The status changes with the keystroke, before any request exists.
    EXPECT_EQ(form->autosaveState(), State::saving);
    world.scheduler.advance(500);
    form->setValue("sleep", "75");
    world.scheduler.advance(799);
    // Lets pending work finish, so a request sent too early would be counted.
    world.settle();
    EXPECT_EQ(world.logCount(), 0u);
    world.scheduler.advance(1);
    EXPECT_TRUE(waitUntil([&] { return form->isIdle(); }));
    EXPECT_EQ(world.logCount(), 1u);
    EXPECT_EQ(form->autosaveState(), State::saved);
    // Writing the same text again starts nothing.
    form->setValue("sleep", "75");
    EXPECT_FALSE(form->hasWaitingSave());
}

// The weight goes first, and when it fails the check-ins are held back, so no part of the save is
// reported as done.
TEST(CheckupFormModelTest, AFailedWeightStopsTheSaveUntilRetry) {
    CheckupWorld world;
    // The status is 200 but the body holds an error, so the form has to look at the body to notice
    // the failure.
    world.answer("/api/tools/log-weight", 200, {{"error", "invalid_input"}});
    world.show(world.day(world.today(), "sheet", {field("weight"), field("sleep")}));
    auto form = world.form(world.today());
    form->setValue("weight", "70");
    form->setValue("sleep", "7");
    world.finishSave(*form);
    EXPECT_EQ(form->autosaveState(), State::failed);
    EXPECT_TRUE(world.requestsTo("/api/tools/log-checkup").empty());
    EXPECT_EQ(world.savedCalls, 0);

    world.answer("/api/tools/log-weight", 200, {{"id", "w2"}});
    // The scheduler is not advanced after this, so the retry has to send without the autosave
    // delay.
    form->retrySave();
    EXPECT_EQ(form->autosaveState(), State::failed); // until the retry ends
    EXPECT_TRUE(waitUntil([&] { return form->isIdle(); }));
    EXPECT_EQ(form->autosaveState(), State::saved);
    // The refused attempt and the retry make two weight requests; the check-ins went out only with
    // the retry.
    EXPECT_EQ(world.requestsTo("/api/tools/log-weight").size(), 2u);
    EXPECT_EQ(world.requestsTo("/api/tools/log-checkup").size(), 1u);
}

// While a save runs, further requests to save are merged: an autosave, a retry and a close lead to
// a single second save with the latest values.
TEST(CheckupFormModelTest, SavesAskedForDuringASaveRunOnceAfterIt) {
    CheckupWorld world;
    auto gate = std::make_shared<Gate>();
    // Here the deleter opens the gate and frees nothing, since the shared pointer owns it. If a
    // check ends the test early, the waiting handler is still let go before the world is torn
    // down.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(), [](Gate* g) { g->open(); });
    // The handler blocks while the test goes on, so the two run on different threads and the
    // counter has to be atomic.
    auto calls = std::make_shared<std::atomic<int>>(0);
    world.backend.on("POST", "/api/tools/log-checkup", [gate, calls](const FakeBackend::Request&) {
        // Only the first request is held; the save that follows passes straight through.
        if (++*calls == 1)
            gate->wait();
        return FakeBackend::Response::json(200, "{}");
    });
    world.show(world.day(world.today(), "sheet", {field("energy"), field("mood", "text")}));
    auto form = world.form(world.today());
    form->setValue("energy", "7");
    world.scheduler.advance(800);
    // Waits until the request has reached the handler, so the edits below fall inside the running
    // save.
    EXPECT_TRUE(waitUntil([&] { return *calls == 1; }));

    // An edit, a retry and the close while the first save is on the wire.
    form->setValue("mood", "tired");
    // Brings the second autosave due while the first is still unanswered, so it has to wait its
    // turn.
    world.scheduler.advance(800);
    form->retrySave();
    form->close();
    gate->open();
    EXPECT_TRUE(waitUntil([&] { return form->isIdle(); }));
    const auto sent = world.requestsTo("/api/tools/log-checkup");
    ASSERT_EQ(sent.size(), 2u);
    // The second body holds "energy" again together with "mood", because a save sends all the
    // filled fields and not only the one that changed.
    EXPECT_EQ(CheckupWorld::bodyOf(sent[1])["checkins"].toArray().size(), 2);
    EXPECT_EQ(form->autosaveState(), State::saved);
}

TEST(CheckupFormModelTest, ClosingBeforeTheWaitSendsTheChangeOnceAfterTheSheetIsGone) {
    CheckupWorld world;
    world.show(world.day(world.today(), "default", {field("sleep")}));
    // Created with plain new because release() hands the form its own lifetime: it deletes itself
    // when its last save has ended.
    auto* form = new CheckupFormModel(&world.api, &world.clock, &world.scheduler, &world.dayState,
                                      world.today(), std::nullopt, world.onSaved);
    QPointer<CheckupFormModel> alive(form);
    form->appear();
    form->setValue("sleep", "7");
    // Closing turns the waiting autosave into a save at once, and release() then lets the form go
    // when that is finished. The order matters, since the change must be on its way before the
    // form may be deleted.
    form->close();
    form->release();
    // Passes the old delay, so an autosave that had not been cancelled would send a second
    // request.
    world.scheduler.advance(800);
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(world.requestsTo("/api/tools/log-daily-metrics").size(), 1u);
    EXPECT_EQ(world.savedCalls, 1);
}

// Deletes the day store and the owner of the saved callback while a weight request is unanswered,
// then lets the answer arrive. The form has to survive until then without using either of them.
TEST(CheckupFormModelTest, ASaveStillOnTheWireAtSignOutTouchesNothingThatWentWithTheShell) {
    CheckupWorld world;
    Gate gate;
    world.backend.on("POST", "/api/tools/log-weight", [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"id":"w1"})");
    });
    // Opens the gate on every way out of the test, so a failed check does not leave the handler
    // waiting.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
    // The shell's day store and the shell its reload goes through, both
    // deleted at sign-out.
    auto store = std::make_unique<DayStateStore>(&world.api, &world.cache, &world.storeMutations);
    world.serve(world.day(world.today(), "sheet", {field("weight"), field("energy")}));
    store->load(world.today());
    ASSERT_TRUE(waitUntil([&] { return store->state().has_value() && !store->isRefreshing(); }));
    // A number on the heap takes the place of the shell. The callback writes through a plain
    // pointer to it, so a call after reset() would write to freed memory, which a memory checker
    // reports.
    auto shell = std::make_unique<int>(0);
    int* reloads = shell.get();
    HealthScreens screens(&world.api, &world.clock, &world.scheduler);
    CheckupFormModel* form = screens.makeCheckupForm(
        store.get(), world.today(), std::nullopt, [reloads] { ++*reloads; }, nullptr);
    QPointer<CheckupFormModel> alive(form);
    form->appear();
    form->setValue("weight", "81.2");
    form->setValue("energy", "7");
    world.scheduler.advance(CheckupFormModel::autosaveDelayMs);
    // Sign-out must come while the request is in progress, so the test first waits until the
    // backend has received it.
    ASSERT_TRUE(waitUntil([&] { return !world.requestsTo("/api/tools/log-weight").empty(); }));
    // Sign-out: the sheet goes, then the shell and its stores.
    form->close();
    form->release();
    shell.reset();
    store.reset();
    // The answer is let through only now, when the store and the shell no longer exist. "energy"
    // is still unsent at this point, so the form also meets the rest of its save in that state.
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // Runs what is still queued while the world exists, so a late use of the deleted objects would
    // happen inside this test.
    DayScreenWorld::settle();
}

// The footer's action skips when nothing is filled in and saves otherwise; completion is reported
// only after a save that worked.
TEST(CheckupFormModelTest, CatchUpSkipsABlankFormAndCompletesOnlyAfterASave) {
    CheckupWorld world;
    world.show(world.day(world.offset(-1), "sheet", {field("energy")}));
    int skips = 0;
    int completes = 0;
    auto gate = std::make_shared<Gate>();
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(), [](Gate* g) { g->open(); });
    // Kept as a named object because a coroutine lambda reads its captures through the lambda
    // itself, which must therefore outlive the running task.
    const auto onSkip = [&skips]() -> QCoro::Task<> {
        ++skips;
        co_return;
    };
    const auto onComplete = [&completes] { ++completes; };

    auto form = world.form(world.offset(-1));
    await(form->runCatchUpAction(onSkip, onComplete));
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(completes, 0);

    // A failed save keeps the step open with "Not saved".
    world.answer("/api/tools/log-checkup", 500, {{"message", "down"}});
    form->setValue("energy", "6");
    // The scheduler is not advanced, so the action saves by itself and does not wait for the
    // autosave.
    await(form->runCatchUpAction(onSkip, onComplete));
    EXPECT_EQ(form->autosaveState(), State::failed);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(form->hasWaitingSave()); // the autosave's wait was cancelled

    // A second tap while the first runs does nothing.
    world.backend.on("POST", "/api/tools/log-checkup", [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, "{}");
    });
    // The failed attempt above is already recorded, so the check at the end counts from here.
    const std::size_t before = world.requestsTo("/api/tools/log-checkup").size();
    // Not awaited: the task starts at once and stops at the gated request, so the form is already
    // busy in the next line.
    form->runCatchUpAction(onSkip, onComplete);
    EXPECT_TRUE(form->catchUpBusy());
    form->runCatchUpAction(onSkip, onComplete);
    gate->open();
    EXPECT_TRUE(waitUntil([&] { return !form->catchUpBusy(); }));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(skips, 1);
    // The ignored second tap must not show up as another request, nor as another completion.
    EXPECT_EQ(world.requestsTo("/api/tools/log-checkup").size(), before + 1);
}

TEST(CheckupFormModelTest, TrainingRowsSummariseTheDayAndALinkReloadsIt) {
    CheckupWorld world;
    QJsonObject withUnit = linked(field("run"), "running");
    // The unit belongs to the field's definition and is put after the logged value in the summary.
    withUnit.insert("unit", "km");
    QJsonObject day = world.day(world.today(), "sheet", {withUnit, linked(field("swim"), "Swim")},
                                {CheckupWorld::value("run", "5")});
    // The spelling differs on purpose: the link says "running", the entry "Running" and the query
    // below "RUNNING". Types and categories are matched without regard to case.
    day.insert("training", QJsonArray{QJsonObject{{"type", "Running"}},
                                      QJsonObject{{"type", "Yoga"}, {"category", "mobility"}}});
    world.show(day);
    auto form = world.form(world.today());
    const QList<DayCheckupField> rows = form->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(form->loggedSummary(rows[0]), "5 km");
    // "swim" has neither a logged value nor a matching training entry, so there is no summary at
    // all, not an empty text.
    EXPECT_EQ(form->loggedSummary(rows[1]), std::nullopt);
    EXPECT_EQ(form->linkedTrainingEntries({"RUNNING"}, std::nullopt).size(), 1);
    EXPECT_EQ(form->linkedTrainingEntries({}, QString("Mobility")).size(), 1);
    EXPECT_TRUE(form->showsTrainingSection());

    Haptics::clearRecorded();
    // Forms and worlds load the day on their own too, so only a rise above this count shows that
    // the link caused a reload.
    const std::size_t loads = world.requestsTo("/api/chat/day-state").size();
    await(form->saveTrainingLink("swim", {"t-swim"}, std::nullopt));
    EXPECT_EQ(CheckupWorld::bodyOf(world.requestsTo("/api/checkup/field-training-link")[0]),
              (QJsonObject{{"fieldKey", "swim"}, {"trainingTypeIds", QJsonArray{"t-swim"}}}));
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    EXPECT_TRUE(waitUntil([&] { return world.requestsTo("/api/chat/day-state").size() > loads; }));
}

TEST(CheckupFormModelTest, TheLinkPickerOfAFieldStartsFromItsSuggestion) {
    CheckupWorld world;
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{QJsonObject{{"id", "walk"}, {"name", "Walk"}},
                                       QJsonObject{{"id", "run"}, {"name", "Run"}}}}});
    QJsonObject steps = field("steps");
    steps.insert("trainingLinkSuggestion", QJsonObject{{"typeIds", QJsonArray{"walk"}}});
    world.show(world.day(world.today(), "sheet", {steps, field("mood", "text")}));
    auto form = world.form(world.today());
    // The picker gets its types from the form, so they are loaded before it is made.
    await(form->loadTrainingTypesIfNeeded());

    const std::unique_ptr<TrainingLinkPickerModel> picker = form->makeLinkPicker("steps");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->types().size(), 2);
    // The suggestion becomes the selection when the picker is seeded; until then the test does not
    // rely on any selection.
    picker->seed();
    EXPECT_EQ(picker->selectedTypeIds(), QSet<QString>{"walk"});
    // A field without a suggestion starts empty; a field the form lacks has no picker.
    const std::unique_ptr<TrainingLinkPickerModel> plain = form->makeLinkPicker("mood");
    ASSERT_NE(plain, nullptr);
    plain->seed();
    EXPECT_TRUE(plain->selectedTypeIds().isEmpty());
    // A key the form does not have gives a null pointer, so callers have to check before using the
    // picker.
    EXPECT_EQ(form->makeLinkPicker("gone"), nullptr);
}
