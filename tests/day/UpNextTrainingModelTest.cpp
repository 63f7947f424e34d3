/*
 * Checks the model in two ways: its static helpers get plain values, and its stateful calls run
 * through a Card wired to a DayScreenWorld. A test sets the answer for a path, awaits the model's
 * call, then reads the requests the world kept, the model's state and what the card's callbacks
 * collected. An answer stays in force for its path until another replaces it, and requests add up
 * over the world's life, so a count takes in earlier cards of the same test. Calls that need a
 * choice come after seedSelection, setSelectedIds or addListedType, because a new card has nothing
 * chosen.
 */
#include "day/UpNextTrainingModel.h"

#include "day/DayScreenWorld.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

// The up-next training card's model: the suggestion under the slot's focus,
// the choice and its minutes, logging with its undo, and the time and focus
// changes, over the fake backend.

namespace {

using Model = UpNextTrainingModel;

// The id and the 17:30 are not free to change: the tests expect "slot-t" in request bodies and
// 17:30 both in the display text and as the editor's opening time.
DaySlotInstance trainingSlot(std::optional<DaySlotTrainingBinding> binding = std::nullopt,
                             DaySlotState state = DaySlotState::upcoming) {
    DaySlotInstance slot;
    slot.slotId = QStringLiteral("slot-t");
    slot.slotType = DaySlotType::training;
    slot.name = QStringLiteral("Workout");
    slot.usualTime = QStringLiteral("17:30");
    slot.state = state;
    slot.trainingBinding = binding;
    return slot;
}

// A category focus carries its name in value. A type focus carries typeId, and its value is an
// optional name used when the ranked list has no entry for that id.
DaySlotTrainingBinding focus(DayTrainingBindingKind kind, std::optional<QString> value,
                             std::optional<QString> typeId = std::nullopt) {
    return {kind, std::move(value), std::move(typeId)};
}

DayTrainingSuggestionRanked ranked(const char* id, const char* name,
                                   std::optional<QString> category, double score,
                                   const char* reason = "most_due") {
    return {QString::fromLatin1(id), QString::fromLatin1(name), std::move(category), score,
            QString::fromLatin1(reason)};
}

// The top fields repeat the first ranked entry, so an unfocused slot and a focus on t-run agree.
// Two entries share a category but for case, "Strength" at 0.7 and "strength" at 0.5, which lets a
// test tell the first match from a later one. The reason argument changes the top field alone; the
// ranked reasons stay as written here.
DayTrainingSuggestion suggestion(const QString& reason = QStringLiteral("most_due")) {
    DayTrainingSuggestion s;
    s.type = QStringLiteral("Running");
    s.typeId = QStringLiteral("t-run");
    s.score = 0.9;
    s.reason = reason;
    s.category = QStringLiteral("Cardio");
    s.ranked = QList<DayTrainingSuggestionRanked>{
        ranked("t-run", "Running", QStringLiteral("Cardio"), 0.9),
        ranked("t-squat", "Squats", QStringLiteral("Strength"), 0.7, "weekday_affinity"),
        ranked("t-row", "Rowing", QStringLiteral("strength"), 0.5, "other"),
    };
    return s;
}

// Squats has no sheetValueKind on purpose: minutes typed for it must not be sent, while Running
// and Yoga accept them. Yoga has no category, so the load is also tried with that key absent.
QJsonObject catalogue() {
    return {{"types",
             QJsonArray{
                 QJsonObject{{"id", "t-run"},
                             {"name", "Running"},
                             {"category", "Cardio"},
                             {"sheetValueKind", "minutes"}},
                 QJsonObject{{"id", "t-squat"}, {"name", "Squats"}, {"category", "Strength"}},
                 QJsonObject{{"id", "t-yoga"}, {"name", "Yoga"}, {"sheetValueKind", "minutes"}}}},
            {"categories", QJsonArray{"Cardio", "Strength"}}};
}

// Holds a model together with a record of what it reported. The callbacks capture this, so a Card
// has to stay where it was built and must not be moved. The world is held by reference and lends
// the model its api and clock, so it has to outlive the card.
struct Card {
    DayScreenWorld& world;
    QStringList answered;
    // Undos are kept here and not in the model, so a test can still run one after the model is
    // destroyed.
    QList<Model::Undo> undos;
    int slotChanges = 0;
    // Declared last so that it is destroyed first, while the lists and the counter its callbacks
    // write to still exist.
    std::unique_ptr<Model> model;

    Card(DayScreenWorld& w, DaySlotInstance slot,
         std::optional<DayTrainingSuggestion> s = std::nullopt, QList<DayTrainingEntry> logged = {},
         std::shared_ptr<Model::Choice> choice = nullptr)
        : world(w) {
        Model::Inputs inputs;
        inputs.slot = std::move(slot);
        inputs.trainingSuggestion = std::move(s);
        inputs.loggedTraining = std::move(logged);
        inputs.date = world.today();
        inputs.onAnswered = [this](const QString& text, Model::Undo undo) {
            answered.append(text);
            undos.append(std::move(undo));
        };
        inputs.onSlotChanged = [this] { ++slotChanges; };
        model = std::make_unique<Model>(std::move(inputs), &world.api, &world.clock);
        // The carried choice is handed over before any test can call seedSelection, so seeding can
        // take it into account. It is null in tests that do not pass one.
        model->carryOn(std::move(choice));
    }
};

} // namespace

// Each row runs effectiveSuggestion and feeds its result to both suggestionText and focusLabel.
// The label has no access to the catalogue, so a type focus without a value, such as t-yoga, gets
// its name "Yoga" through the effective suggestion.
TEST(UpNextTrainingModelTest, TheFocusNarrowsTheSuggestionAndNamesTheLabel) {
    struct Case {
        const char* what;
        std::optional<DaySlotTrainingBinding> binding;
        std::optional<DayTrainingSuggestion> suggestion;
        // Stands for the loaded catalogue. It matters when a type focus has neither a ranked entry
        // nor a value to take its name from.
        QList<TrainingTypeItem> types;
        // No line means that effectiveSuggestion must return nothing, not that the text is empty.
        std::optional<QString> line; // suggestionText, or none
        QString label;
        // Compared only when there is an effective suggestion, so rows without one can leave it
        // out.
        double score = 0;
    };
    TrainingTypeItem yoga;
    yoga.id = QStringLiteral("t-yoga");
    yoga.name = QStringLiteral("Yoga");
    // Categories match without regard to case but reasons do not: "STRENGTH" finds Squats at 0.7,
    // while "Most_Due" drops to the bare sentence. A type focus outside the ranked list still
    // gives a suggestion if a name can be found, with score 0 and no reason, as "Climbing" does. A
    // category focus with no match gives none, and never falls back to Running.
    const QList<Case> cases{
        {"no focus, no suggestion", std::nullopt, std::nullopt, {}, std::nullopt, "All training"},
        {"no focus",
         std::nullopt,
         suggestion(),
         {},
         QStringLiteral("Running was suggested, it is the most due."),
         "All training",
         0.9},
        {"reason differs in case",
         std::nullopt,
         suggestion(QStringLiteral("Most_Due")),
         {},
         QStringLiteral("Running was suggested."),
         "All training",
         0.9},
        {"weekday affinity",
         std::nullopt,
         suggestion(QStringLiteral("weekday_affinity")),
         {},
         QStringLiteral("Running was suggested, you often train it today."),
         "All training",
         0.9},
        {"unknown focus acts as none",
         focus(DayTrainingBindingKind::unknown, "x"),
         suggestion(),
         {},
         QStringLiteral("Running was suggested, it is the most due."),
         "All training",
         0.9},
        {"category: first match ignoring case",
         focus(DayTrainingBindingKind::category, "STRENGTH"),
         suggestion(),
         {},
         QStringLiteral("Squats was suggested, you often train it today."),
         "STRENGTH",
         0.7},
        {"category without a match",
         focus(DayTrainingBindingKind::category, "Mobility"),
         suggestion(),
         {},
         std::nullopt,
         "Mobility"},
        {"category without a value",
         focus(DayTrainingBindingKind::category, std::nullopt),
         suggestion(),
         {},
         std::nullopt,
         "All training"},
        {"type focus, ranked match",
         focus(DayTrainingBindingKind::type, std::nullopt, "t-squat"),
         suggestion(),
         {},
         QStringLiteral("Squats was suggested, you often train it today."),
         "Squats",
         0.7},
        {"type focus with a value and no match",
         focus(DayTrainingBindingKind::type, "Climbing", "t-climb"),
         suggestion(),
         {},
         QStringLiteral("Climbing was suggested."),
         "Climbing",
         0},
        {"type focus named by the catalogue",
         focus(DayTrainingBindingKind::type, std::nullopt, "t-yoga"),
         suggestion(),
         {yoga},
         QStringLiteral("Yoga was suggested."),
         "Yoga",
         0},
        {"type focus with no name anywhere",
         focus(DayTrainingBindingKind::type, std::nullopt, "t-none"),
         suggestion(),
         {},
         std::nullopt,
         "One type"},
    };
    for (const Case& c : cases) {
        const DaySlotInstance slot = trainingSlot(c.binding);
        const auto effective = Model::effectiveSuggestion(slot, c.suggestion, c.types);
        // Both sides are optionals, so a missing suggestion and an expected absence compare equal
        // without a separate branch.
        EXPECT_EQ(effective ? std::optional(Model::suggestionText(*effective)) : std::nullopt,
                  c.line)
            << c.what;
        if (effective) {
            EXPECT_DOUBLE_EQ(effective->score, c.score) << c.what;
        }
        EXPECT_EQ(Model::focusLabel(slot, effective), c.label) << c.what;
    }
}

TEST(UpNextTrainingModelTest, TheCardShowsTheHintSkipAndTimeRowsByItsInputs) {
    DayScreenWorld world;
    {
        // With no suggestion at all the line is a hint to add types, not an absent line, and Done
        // is off because nothing is chosen.
        Card card(world, trainingSlot());
        const auto display = card.model->display();
        EXPECT_EQ(display.suggestionLine, QStringLiteral("Add your training types to track them."));
        EXPECT_EQ(display.focusText, QStringLiteral("Focus: All training"));
        EXPECT_EQ(display.timeText, QStringLiteral("Usually at 17:30"));
        EXPECT_TRUE(display.showsSkip);
        EXPECT_FALSE(display.doneEnabled);
    }
    {
        // Done with training logged: no suggestion, no skip, the logged types chosen.
        DayTrainingEntry run;
        run.type = QStringLiteral("running");
        Card card(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion(), {run});
        // The failed load leaves no catalogue to map names to ids, so the name from the log stands
        // in as the chosen id. With the catalogue loaded the same entry would become t-run.
        world.answer("/api/tools/list-training-types", 500, {});
        await(card.model->seedSelection());
        const auto display = card.model->display();
        EXPECT_FALSE(display.suggestionLine.has_value());
        EXPECT_FALSE(display.showsSkip);
        EXPECT_EQ(card.model->selectedIds(), QSet<QString>{QStringLiteral("running")});
    }
    {
        // Done with nothing logged: the skip control and the suggestion stay.
        Card card(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion());
        EXPECT_TRUE(card.model->display().showsSkip);
        EXPECT_TRUE(card.model->display().suggestionLine.has_value());
    }
}

TEST(UpNextTrainingModelTest, TheUsualTimeOpensTheEditorAtThatTimeToday) {
    const QDate today(2026, 5, 4);
    // The text must be exactly an hour and a minute that form a valid time. Padding is not
    // required, so "7:5" is 07:05, but a lone hour, a seconds part or hour 25 gives no value.
    EXPECT_EQ(Model::slotTimeDate("18:00", today), QDateTime(today, QTime(18, 0)));
    EXPECT_EQ(Model::slotTimeDate("7:5", today), QDateTime(today, QTime(7, 5)));
    for (const char* text : {"18", "18:00:00", "25:00", "", "ab:cd"})
        EXPECT_FALSE(Model::slotTimeDate(QString::fromLatin1(text), today).has_value()) << text;

    DayScreenWorld world;
    DaySlotInstance odd = trainingSlot();
    // A usual time that cannot be read must not keep the editor from opening; it starts at the
    // current time instead.
    odd.usualTime = QStringLiteral("18");
    Card card(world, odd);
    card.model->openTimeEditor();
    EXPECT_TRUE(card.model->showTimeEditor());
    // An exact comparison works because the world's clock gives the same instant here as it gave
    // when the editor opened.
    EXPECT_EQ(card.model->editTime(), world.clock.now().toLocalTime());
}

TEST(UpNextTrainingModelTest, TheCatalogueLoadMapsTheSelection) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    {
        // A seeded id the catalogue lacks leaves the choice of a slot not done.
        Card card(world, trainingSlot(focus(DayTrainingBindingKind::type, "Climbing", "t-climb")),
                  suggestion());
        // The type focus makes t-climb the suggestion, so that is the id to be seeded. The
        // catalogue holds t-run, t-squat and t-yoga, so the id is dropped and nothing replaces it.
        await(card.model->seedSelection());
        EXPECT_TRUE(card.model->selectedIds().isEmpty());
        EXPECT_EQ(card.model->allTypes().size(), 3);
        EXPECT_EQ(card.model->categories(), (QStringList{"Cardio", "Strength"}));
    }
    {
        // The suggestion seeds the choice; the user's known choices survive a reload.
        Card card(world, trainingSlot(), suggestion());
        await(card.model->seedSelection());
        EXPECT_EQ(card.model->selectedIds(), QSet<QString>{QStringLiteral("t-run")});
        // t-yoga was never suggested, so finding it after the next seeding shows that the user's
        // choice was kept and not rebuilt from the suggestion.
        card.model->setSelectedIds({QStringLiteral("t-run"), QStringLiteral("t-yoga")});
        await(card.model->seedSelection());
        EXPECT_EQ(card.model->selectedIds().size(), 2);
        // One request came from the first card and two from this one: seeding fetches the
        // catalogue again even when it is already loaded.
        EXPECT_EQ(world.requestsTo("/api/tools/list-training-types").size(), 3u);
    }
    {
        // A done slot takes the catalogue types named like its log, every
        // time, and keeps the types the user added to them.
        DayTrainingEntry run, swim;
        // Lower case on purpose: the log's "running" has to find the catalogue's "Running" and
        // become t-run.
        run.type = QStringLiteral("running");
        swim.type = QStringLiteral("Swimming");
        Card card(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion(), {run});
        await(card.model->seedSelection());
        EXPECT_EQ(card.model->selectedIds(), QSet<QString>{QStringLiteral("t-run")});
        // This also takes t-run out of the choice. The next seeding puts it back because it is in
        // the log, and keeps t-squat beside it, hence the two ids below.
        card.model->setSelectedIds({QStringLiteral("t-squat")});
        await(card.model->seedSelection());
        EXPECT_EQ(card.model->selectedIds(),
                  (QSet<QString>{QStringLiteral("t-run"), QStringLiteral("t-squat")}));
        // Swimming is in the log but not in the catalogue, so it maps to no chip. The suggestion
        // does not fill the gap, since a done slot with a log starts from that log.
        Card none(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion(), {swim});
        await(none.model->seedSelection());
        EXPECT_TRUE(none.model->selectedIds().isEmpty());
    }
    {
        // A type made in the list sheet is added once and chosen.
        Card card(world, trainingSlot());
        TrainingTypeItem made;
        made.id = QStringLiteral("t-new");
        made.name = QStringLiteral("Climbing");
        card.model->addListedType(made);
        // The repeat has the same id and must not add a second row. This card never loaded a
        // catalogue, so the list holds just the made type.
        card.model->addListedType(made);
        EXPECT_EQ(card.model->allTypes().size(), 1);
        EXPECT_TRUE(card.model->selectedIds().contains(QStringLiteral("t-new")));
    }
}

TEST(UpNextTrainingModelTest, MinutesAreSentOnlyAsAPlainCountForTypesCountedInMinutes) {
    // A leading plus is accepted, but spaces, units and a minus are not. Zero is a real count and
    // differs from no value. The twenty-digit number does not fit in a qint64 and gives no value
    // instead of a wrapped one.
    const QList<std::pair<QString, std::optional<qint64>>> cases{
        {"45", 45},
        {" 45", std::nullopt},
        {"+30", 30},
        {"-5", std::nullopt},
        {"45 min", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"0", 0},
        {"99999999999999999999", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Model::minutesOf(text), expected) << text.toStdString();

    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    // The middle session has no id, so the undo further down has to skip it and delete just log-1
    // and log-3.
    world.answer("/api/tools/log-training", 200,
                 {{"sessions", QJsonArray{QJsonObject{{"id", "log-1"}}, QJsonObject{},
                                          QJsonObject{{"id", "log-3"}}}}});
    world.answer("/api/tools/delete-training", 200, {{"ok", true}});
    Card card(world, trainingSlot());
    await(card.model->seedSelection());
    // A set has no order of its own, yet the sessions must go out in a fixed one: Running, Squats,
    // Yoga, as the catalogue lists them.
    card.model->setSelectedIds({"t-yoga", "t-run", "t-squat"});
    // Text that is no valid count drops the minutes, not the training: Running is still sent,
    // without durationMins.
    card.model->setDurationText("t-run", "-5");
    card.model->setDurationText("t-squat", "30"); // not counted in minutes
    card.model->setDurationText("t-yoga", "+30");
    // A token removed and chosen again keeps its minutes.
    card.model->removeSelectedType("t-yoga");
    card.model->setSelectedIds({"t-yoga", "t-run", "t-squat"});
    EXPECT_EQ(card.model->durationText("t-yoga"), QStringLiteral("+30"));
    // The record is shared by the whole process, so it is emptied first; otherwise a tap from an
    // earlier step could satisfy the check below.
    Haptics::clearRecorded();
    await(card.model->logTraining());

    const auto sent = world.requestsTo("/api/tools/log-training");
    ASSERT_EQ(sent.size(), 1u);
    const QJsonObject expected{
        {"localDate", world.today()},
        {"sessions", QJsonArray{QJsonObject{{"type", "Running"}}, QJsonObject{{"type", "Squats"}},
                                QJsonObject{{"type", "Yoga"}, {"durationMins", 30}}}}};
    // Comparing whole bodies also catches keys that should be absent, such as durationMins on
    // Running and Squats. Yoga's "+30" arrives as the number 30.
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), expected);
    EXPECT_EQ(card.answered, QStringList{"Training logged"});
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("impact.medium")));
    EXPECT_FALSE(card.model->inFlight());
    EXPECT_EQ(card.model->selectedIds().size(), 3); // the choice stays

    // The undo deletes the returned ids, after the card has gone.
    const Model::Undo undo = card.undos.first();
    // Destroying the model first shows that the undo carries what it needs, the ids and a way to
    // send, and does not reach back into the model.
    card.model.reset();
    await(undo());
    const auto deletes = world.requestsTo("/api/tools/delete-training");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(DayScreenWorld::bodyOf(deletes[0]),
              (QJsonObject{{"ids", QJsonArray{"log-1", "log-3"}}}));
}

// The steps build on one another: the choice seeded once has to last through two failed attempts,
// or the final attempt would have nothing to send.
TEST(UpNextTrainingModelTest, LoggingIsGuardedAndAFailureKeepsTheChoiceForAnotherTry) {
    DayScreenWorld world;
    Card card(world, trainingSlot(), suggestion());
    // Nothing chosen: nothing sent.
    await(card.model->logTraining());
    // A suggestion in the inputs is not yet a choice. Until seedSelection runs, the set is empty
    // and logTraining returns without a request.
    EXPECT_TRUE(world.requestsTo("/api/tools/log-training").empty());

    world.answer("/api/tools/list-training-types", 500, {});
    await(card.model->seedSelection()); // the suggestion's placeholder is chosen
    // The status is 200, but an error key in the body counts as a failure just as a 500 does. The
    // user sees the general message, not the backend's text.
    world.answer("/api/tools/log-training", 200, {{"error", "sheet is locked"}});
    // The call runs up to its request before it is awaited, so inFlight is already set when the
    // second call starts. That second call then ends without sending, which is why one request is
    // counted after both are awaited.
    auto first = card.model->logTraining();
    auto second = card.model->logTraining(); // a double tap
    EXPECT_TRUE(card.model->inFlight());
    EXPECT_FALSE(card.model->display().doneEnabled);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(world.requestsTo("/api/tools/log-training").size(), 1u);
    EXPECT_EQ(card.model->errorText(),
              QStringLiteral("Could not save. Check your connection and try again."));
    EXPECT_TRUE(card.answered.isEmpty());

    world.answer("/api/tools/log-training", 500, {});
    await(card.model->logTraining());
    EXPECT_EQ(card.model->errorText(), Model::saveFailureText());

    // An answer without ids still answers; its undo sends nothing.
    world.answer("/api/tools/log-training", 200, {});
    // Success also clears the message left by the failed attempt. onAnswered has run once by now,
    // which shows that neither failure offered an undo.
    await(card.model->logTraining());
    EXPECT_FALSE(card.model->errorText().has_value());
    ASSERT_EQ(card.undos.size(), 1);
    await(card.undos.first()());
    EXPECT_TRUE(world.requestsTo("/api/tools/delete-training").empty());
}

// The refusal's text is the backend's own: the log shows it with its
// secrets hidden and cut short.
TEST(UpNextTrainingModelTest, ARefusalIsLoggedWithItsSecretsHidden) {
    DayScreenWorld world;
    Card card(world, trainingSlot(), suggestion());
    world.answer("/api/tools/list-training-types", 500, {});
    await(card.model->seedSelection());
    world.answer("/api/tools/log-training", 200,
                 {{"error", QStringLiteral("Bearer sk-live-4242 ") + QString(20000, u'x')}});
    // Capture starts after the failed catalogue load, so the single line counted below comes from
    // logTraining.
    LogCapture log;
    await(card.model->logTraining());
    const QStringList lines = log.texts(QStringLiteral("com.kolvane.app.TrainingLog"));
    ASSERT_EQ(lines.size(), 1);
    // The text right after the hidden token is still there, so only the secret is replaced and the
    // cut falls at the far end.
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("Logging training was refused: \"Bearer <redacted> xxx")))
        << lines[0].left(200).toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("sk-live")));
    EXPECT_LT(lines[0].size(), 1200);
}

// The world's request list is checked as one sequence at the end, so adding or reordering a save
// here changes the expected bodies and both counts.
TEST(UpNextTrainingModelTest, TimeAndFocusChangesSendTheirKeysAndSayWhenTheyFail) {
    DayScreenWorld world;
    Card card(world, trainingSlot(focus(DayTrainingBindingKind::category, "Cardio")));
    // The editor works in local time, so the date is taken from the local form of the clock; a UTC
    // date could be a day off.
    const QDate today = world.clock.now().toLocalTime().date();

    // A refusal keeps the sheet open with a message; the retry sends again.
    world.answer("/api/tools/update-day-slot", 200, {{"error", "no such slot"}});
    card.model->openTimeEditor();
    EXPECT_EQ(card.model->editTime(), QDateTime(today, QTime(17, 30)));
    card.model->setEditTime(QDateTime(today, QTime(7, 5)));
    await(card.model->saveTime());
    EXPECT_TRUE(card.model->showTimeEditor());
    EXPECT_EQ(card.model->timeErrorText(), Model::saveFailureText());
    EXPECT_EQ(card.slotChanges, 0);

    world.answer("/api/tools/update-day-slot", 200, {{"slot", QJsonObject{{"id", "slot-t"}}}});
    Haptics::clearRecorded();
    // The editor was not reopened and the time not set again, so the retry sends the 07:05 kept
    // from the failed attempt. That is why the first two expected bodies are the same.
    await(card.model->saveTime());
    EXPECT_FALSE(card.model->showTimeEditor());
    EXPECT_FALSE(card.model->timeErrorText().has_value());
    EXPECT_EQ(card.slotChanges, 1);
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("impact.light")));
    card.model->openTimeEditor();
    // Midnight is a valid time and has to be sent as "00:00", not taken for a missing one.
    card.model->setEditTime(QDateTime(today, QTime(0, 0)));
    await(card.model->saveTime());

    // The focus: "All training" sends neither key; a category or a type sends its own.
    card.model->openBindingEditor();
    // With both values absent the body holds just the action and the slot id; the lack of a focus
    // key is what selects all training.
    await(card.model->saveTrainingBinding(std::nullopt, std::nullopt));
    EXPECT_FALSE(card.model->showBindingEditor());
    card.model->openBindingEditor();
    await(card.model->saveTrainingBinding(QStringLiteral("Cardio"), std::nullopt));
    await(card.model->saveTrainingBinding(std::nullopt, QStringLiteral("t-run")));
    // Two time changes and three focus changes succeeded. The refused first save is not counted
    // here, but it is among the six requests below.
    EXPECT_EQ(card.slotChanges, 5);

    const auto sent = world.requestsTo("/api/tools/update-day-slot");
    ASSERT_EQ(sent.size(), 6u);
    const QList<QJsonObject> expected{
        {{"action", "changeTime"}, {"slotId", "slot-t"}, {"usualTime", "07:05"}},
        {{"action", "changeTime"}, {"slotId", "slot-t"}, {"usualTime", "07:05"}},
        {{"action", "changeTime"}, {"slotId", "slot-t"}, {"usualTime", "00:00"}},
        {{"action", "changeTrainingBinding"}, {"slotId", "slot-t"}},
        {{"action", "changeTrainingBinding"}, {"slotId", "slot-t"}, {"trainingCategory", "Cardio"}},
        {{"action", "changeTrainingBinding"}, {"slotId", "slot-t"}, {"trainingTypeId", "t-run"}},
    };
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[i]), expected[int(i)]) << i;

    // A failed focus change keeps the picker open and says so; busy blocks a second.
    world.answer("/api/tools/update-day-slot", 500, {});
    card.model->openBindingEditor();
    // Left pending on purpose so the busy state can be seen. The request is already on its way, so
    // closing the picker and starting another save must both do nothing until it ends.
    auto change = card.model->saveTrainingBinding(QStringLiteral("Cardio"), std::nullopt);
    EXPECT_TRUE(card.model->bindingBusy());
    card.model->closeBindingEditor(); // Cancel is disabled while busy
    EXPECT_TRUE(card.model->showBindingEditor());
    await(card.model->saveTrainingBinding(std::nullopt, std::nullopt));
    await(std::move(change));
    // Six earlier requests and the failing one; the save tried while busy added none.
    EXPECT_EQ(world.requestsTo("/api/tools/update-day-slot").size(), 7u);
    EXPECT_TRUE(card.model->showBindingEditor());
    EXPECT_EQ(card.model->bindingErrorText(), Model::saveFailureText());

    // The picker marks the slot's focus.
    const DaySlotInstance slot = card.model->inputs().slot;
    EXPECT_FALSE(Model::isAllTrainingCurrent(slot));
    EXPECT_TRUE(Model::isCategoryCurrent(slot, QStringLiteral("cardio")));
    EXPECT_FALSE(Model::isTypeCurrent(slot, QStringLiteral("t-run")));
    // Value and type id are filled in to show that the kind decides: "x" and "t" would match, yet
    // no row is marked. Not even "All training" is, although focusLabel shows that text for an
    // unknown focus.
    const DaySlotInstance unknown = trainingSlot(focus(DayTrainingBindingKind::unknown, "x", "t"));
    EXPECT_FALSE(Model::isAllTrainingCurrent(unknown));
    EXPECT_FALSE(Model::isCategoryCurrent(unknown, QStringLiteral("x")));
    EXPECT_FALSE(Model::isTypeCurrent(unknown, QStringLiteral("t")));
}

// The chips of a done slot start from its log; "Done" logs only what was
// added to them, never a logged training a second time.
TEST(UpNextTrainingModelTest, DoneLogsOnlyWhatIsNotLoggedYet) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    world.answer("/api/tools/log-training", 200,
                 {{"sessions", QJsonArray{QJsonObject{{"id", "log-9"}}}}});
    DayTrainingEntry run;
    run.type = QStringLiteral("Running");
    Card card(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion(), {run});
    await(card.model->seedSelection());
    ASSERT_EQ(card.model->selectedIds(), QSet<QString>{QStringLiteral("t-run")});
    // A chip is chosen, but it came from the log, so being chosen is not enough to enable Done.
    EXPECT_FALSE(card.model->display().doneEnabled); // nothing new to log
    // Called directly, past the disabled button, to show that logTraining itself leaves out what
    // is already logged.
    await(card.model->logTraining());
    EXPECT_TRUE(world.requestsTo("/api/tools/log-training").empty());

    card.model->setSelectedIds({QStringLiteral("t-run"), QStringLiteral("t-yoga")});
    EXPECT_TRUE(card.model->display().doneEnabled);
    await(card.model->logTraining());
    const auto sent = world.requestsTo("/api/tools/log-training");
    ASSERT_EQ(sent.size(), 1u);
    // t-run is still chosen but left out of the body. Yoga is counted in minutes, but none were
    // typed, so durationMins is absent.
    EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]).value("sessions"),
              (QJsonArray{QJsonObject{{"type", "Yoga"}}}));
    EXPECT_EQ(card.answered, QStringList{"Training logged"});

    // A slot not done logs every chip: they came from the suggestion.
    Card open(world, trainingSlot(), suggestion(), {run});
    // The log passed in is the same as before; only the slot's state differs. t-run is chosen here
    // through the suggestion, so it counts as new and can be logged.
    await(open.model->seedSelection());
    EXPECT_TRUE(open.model->display().doneEnabled);
}

// A time change rebuilds the card: the chips added and not logged yet, with
// their minutes, carry over to the new card, until they are logged.
TEST(UpNextTrainingModelTest, ChipsNotLoggedYetOutliveTheCardsRebuild) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, catalogue());
    DayTrainingEntry run;
    run.type = QStringLiteral("Running");
    // The test owns the choice and gives it to both cards, so it outlives the first card, which is
    // destroyed at the end of the inner block.
    const auto choice = std::make_shared<Model::Choice>();
    {
        Card card(world, trainingSlot(std::nullopt, DaySlotState::done), suggestion(), {run},
                  choice);
        await(card.model->seedSelection());
        card.model->setSelectedIds({QStringLiteral("t-run"), QStringLiteral("t-yoga")});
        card.model->setDurationText(QStringLiteral("t-yoga"), QStringLiteral("40"));
    }
    // Only the usual time differs from the first card's slot, as after a saved time change.
    DaySlotInstance moved = trainingSlot(std::nullopt, DaySlotState::done);
    moved.usualTime = QStringLiteral("18:15");
    Card card(world, moved, suggestion(), {run}, choice);
    await(card.model->seedSelection());
    // t-run could come from the log alone, but t-yoga is in neither the log nor the suggestion, so
    // it can only have come through the shared choice.
    EXPECT_EQ(card.model->selectedIds(),
              (QSet<QString>{QStringLiteral("t-run"), QStringLiteral("t-yoga")}));
    EXPECT_EQ(card.model->durationText(QStringLiteral("t-yoga")), QStringLiteral("40"));

    world.answer("/api/tools/log-training", 200,
                 {{"sessions", QJsonArray{QJsonObject{{"id", "log-1"}}}}});
    await(card.model->logTraining());
    ASSERT_EQ(card.answered, QStringList{"Training logged"});
    // A successful log has to reset the shared object itself, not just the model's own state,
    // because the next card reads it from there.
    EXPECT_FALSE(choice->seeded); // logged: the next card starts from the log
}
