/*
 * Checks skipping a slot through the button, through the sheet and through the widgets over both
 * models. SkipWorld hands out inputs whose callbacks collect the undos and count the moves, so a
 * finished skip shows up as a stored undo. The button either sends the skip at once or opens the
 * sheet; the sheet can also switch the day type, but only after the skip itself succeeded, and the
 * undo it hands over reverses what was really done. Gates hold answers back where a test has to
 * look at, or destroy, a control with its request still pending.
 */
#include "day/SlotSkip.h"

#include "DayScreenWorld.h"
#include "day/views/SlotSkipButton.h"
#include "day/views/SlotSkipSheet.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

// Skipping a slot from the button and from the sheet, over the real client
// and the fake backend: which answers count as a skip, what the undo sends,
// and a request that outlives its control.

namespace {

// The parameters come in another order than the fields: inferOnTraining is passed second but
// stored last, after isDefault. The title and subtitle derive from the id, so "rest" is described
// as "About rest".
DayAvailableTargetType type(const QString& id, bool inferOnTraining, bool isDefault = false) {
    return {id, id.toUpper(), QStringLiteral("About ") + id, isDefault, inferOnTraining};
}

DaySlotInstance slotOf(const QString& id, DaySlotType slotType, const QString& name) {
    DaySlotInstance slot;
    slot.slotId = id;
    slot.slotType = slotType;
    slot.name = name;
    return slot;
}

struct SkipWorld : DayScreenWorld {
    QList<SlotUndo> undos;
    int moves = 0;

    // The haptics record is shared by the whole process, so a new world clears what an earlier
    // test left in it.
    SkipWorld() { Haptics::clearRecorded(); }

    SlotSkipInputs inputs(DaySlotInstance slot, QList<DayAvailableTargetType> types = {},
                          std::optional<DayActiveTargetType> active = std::nullopt) {
        SlotSkipInputs in;
        in.slot = std::move(slot);
        in.availableTargetTypes = std::move(types);
        in.activeTargetType = std::move(active);
        in.date = QStringLiteral("2026-03-10");
        // The undo is kept, not run, so a test can choose when to call it and how often. The size
        // of the list is the number of skips reported to the host.
        in.onSkipped = [this](SlotUndo undo) { undos.append(std::move(undo)); };
        in.onMove = [this] { ++moves; };
        return in;
    }
    void answerSkip(const QJsonObject& body, int status = 200) {
        answer("/api/tools/skip-slot", status, body);
    }
};

// Each skip caller against each kind of answer: an empty error is a skip;
// any other error, and a failed request, is not.
TEST(SlotSkipTest, EveryCallerAgainstEveryAnswer) {
    struct Answer {
        const char* name;
        int status;
        QJsonObject body;
        bool skipped;
    };
    const QList<Answer> answers = {
        {"empty error", 200, {{"error", ""}, {"skipped", true}}, true},
        {"not_found", 200, {{"error", "not_found"}}, false},
        {"x", 200, {{"error", "x"}}, false},
        {"thrown", 500, {{"message", "boom"}}, false},
    };
    enum class Caller {
        button,
        sheet
    };
    // Two callers times four answers make eight runs. Each has its own world, so the counts of
    // undos, requests and haptics start from zero.
    for (Caller caller : {Caller::button, Caller::sheet}) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(caller == Caller::button ? "button/" : "sheet/") +
                         answer.name);
            SkipWorld world;
            world.answerSkip(answer.body, answer.status);
            const DaySlotInstance lunch = slotOf("s-lunch", DaySlotType::meal, "Lunch");
            if (caller == Caller::button) {
                SlotSkipButtonModel button(&world.api, world.inputs(lunch));
                button.tap();
                // The flag has to be up as soon as tap() returns; the wait below would otherwise
                // end before the request was answered.
                EXPECT_TRUE(button.inFlight());
                ASSERT_TRUE(QTest::qWaitFor([&] { return !button.inFlight(); }, 3000));
                EXPECT_FALSE(button.showSheet());
            } else {
                SlotSkipSheetModel sheet(&world.api, world.inputs(lunch));
                await(sheet.performSkip(false));
                EXPECT_FALSE(sheet.inFlight());
                // Unlike the button, the sheet stays in front of the user, so a failure has to
                // leave a text there, and a success none.
                EXPECT_EQ(sheet.errorText(), answer.skipped
                                                 ? std::nullopt
                                                 : std::optional(QString::fromLatin1(
                                                       SlotSkipSheetModel::failureText)));
            }
            EXPECT_EQ(world.undos.size(), answer.skipped ? 1 : 0);
            EXPECT_EQ(Haptics::recorded(),
                      answer.skipped ? QStringList{QStringLiteral("impact.light")} : QStringList{});
            ASSERT_EQ(world.requestsTo("/api/tools/skip-slot").size(), 1u);
            const auto request = world.requestsTo("/api/tools/skip-slot").front();
            // Both callers send the same body, with the date taken from the inputs.
            EXPECT_EQ(SkipWorld::bodyOf(request),
                      (QJsonObject{{"slotId", "s-lunch"}, {"date", "2026-03-10"}}));
            EXPECT_EQ(request.header("authorization"), "Bearer tok");
            // Slot requests never raise the history refresh.
            EXPECT_EQ(world.mutations.tick(), 0);
        }
    }
}

TEST(SlotSkipTest, OnlyATrainingSlotWithDayTypesOpensTheSheet) {
    const QList<DayAvailableTargetType> two = {type("base", false), type("train", true)};
    struct Case {
        const char* name;
        DaySlotType slotType;
        QList<DayAvailableTargetType> types;
        bool opensSheet;
    };
    // Both conditions are needed, a training slot and more than one day type: each of the first
    // three cases lacks one of them and skips directly.
    const QList<Case> cases = {
        {"meal with two types", DaySlotType::meal, two, false},
        {"checkup with two types", DaySlotType::checkup, two, false},
        {"training with one type", DaySlotType::training, {type("base", false)}, false},
        {"training with two types", DaySlotType::training, two, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkipWorld world;
        world.answerSkip({{"skipped", true}});
        SlotSkipButtonModel button(&world.api,
                                   world.inputs(slotOf("s", c.slotType, "Slot"), c.types));
        button.tap();
        // Read before any waiting, because the choice between sheet and request is made within the
        // tap itself.
        EXPECT_EQ(button.showSheet(), c.opensSheet);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button.inFlight(); }, 3000));
        // Opening the sheet sends nothing yet; the request waits for the choice made there.
        EXPECT_EQ(world.requestsTo("/api/tools/skip-slot").size(), c.opensSheet ? 0u : 1u);
    }
}

TEST(SlotSkipTest, RestTypeIsTheFirstNotInferredOnTrainingElseTheFirstInactive) {
    const DayActiveTargetType activeB{QStringLiteral("b"), QStringLiteral("B"), QString()};
    struct Case {
        const char* name;
        QList<DayAvailableTargetType> types;
        std::optional<DayActiveTargetType> active;
        std::optional<QString> expected;
    };
    // In the first case "default" wins over "rest" because it comes first and neither is inferred
    // on training. When both are inferred, the active one is passed over, so with b active the
    // answer is c, and with none active it is b. If the only type is the active one, there is
    // nothing to switch to.
    const QList<Case> cases = {
        {"default, rest, training",
         {type("default", false, true), type("rest", false), type("train", true)},
         std::nullopt,
         QStringLiteral("default")},
        {"all inferred, one active",
         {type("b", true), type("c", true)},
         activeB,
         QStringLiteral("c")},
        {"all inferred, none active",
         {type("b", true), type("c", true)},
         std::nullopt,
         QStringLiteral("b")},
        {"only the active type", {type("b", true)}, activeB, std::nullopt},
        {"no types", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rest = SlotSkipRules::restTargetType(c.types, c.active);
        EXPECT_EQ(rest ? std::optional(rest->id) : std::nullopt, c.expected);
    }
}

TEST(SlotSkipTest, SheetShowsItsOptionsAndMovesWithoutARequest) {
    SkipWorld world;
    const QList<DayAvailableTargetType> types = {type("train", true), type("rest", false)};
    SlotSkipSheetModel sheet(&world.api,
                             world.inputs(slotOf("t", DaySlotType::training, "Run"), types));
    EXPECT_EQ(sheet.title(), QStringLiteral("No Run today?"));
    const auto options = sheet.options();
    // Three options, because the training slot has a type to switch to: "train" is inferred on
    // training, so "rest" is the target although it stands second.
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0].title, QStringLiteral("Skip and switch to rest day"));
    EXPECT_EQ(options[0].subtitle, QStringLiteral("About rest"));
    EXPECT_TRUE(options[0].emphasized);
    EXPECT_EQ(options[1].subtitle, QStringLiteral("Targets stay the same."));
    EXPECT_EQ(options[2].title, QStringLiteral("Move to another time"));

    sheet.moveToAnotherTime();
    EXPECT_EQ(world.moves, 1);
    EXPECT_FALSE(sheet.inFlight());
    // Moving is left to the host through onMove; the sheet itself sends nothing.
    EXPECT_EQ(world.backend.requestCount(), 0u);

    // A meal without day types offers the plain skip only.
    SlotSkipSheetModel single(&world.api, world.inputs(slotOf("m", DaySlotType::meal, "Lunch")));
    ASSERT_EQ(single.options().size(), 1);
    EXPECT_EQ(single.options()[0].title, QStringLiteral("Skip today"));
}

// "Skip and switch to rest day", then undo: the slot comes back and so does
// the day type that was in force before the switch.
TEST(SlotSkipTest, UndoAfterSwitchingToRestRestoresTheDayType) {
    SkipWorld world;
    world.answerSkip({{"skipped", true}});
    world.answer("/api/tools/unskip-slot", 200, {{"unskipped", true}});
    world.answer("/api/tools/set-day-type", 200, {{"ok", true}});
    const QList<DayAvailableTargetType> types = {type("train", true), type("rest", false)};
    const DayActiveTargetType active{QStringLiteral("train"), QStringLiteral("TRAIN"), QString()};
    SlotSkipSheetModel sheet(
        &world.api, world.inputs(slotOf("t", DaySlotType::training, "Run"), types, active));
    // True asks for the switch as well: the skip goes first, then set-day-type with the rest type.
    await(sheet.performSkip(true));
    ASSERT_EQ(world.undos.size(), 1);
    auto switches = world.requestsTo("/api/tools/set-day-type");
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(SkipWorld::bodyOf(switches[0]),
              (QJsonObject{{"targetTypeId", "rest"}, {"date", "2026-03-10"}}));

    // The stored undo is a function returning a task, so it is called and then awaited.
    await(world.undos.front()());
    ASSERT_EQ(world.requestsTo("/api/tools/unskip-slot").size(), 1u);
    EXPECT_EQ(SkipWorld::bodyOf(world.requestsTo("/api/tools/unskip-slot")[0]),
              (QJsonObject{{"slotId", "t"}, {"date", "2026-03-10"}}));
    switches = world.requestsTo("/api/tools/set-day-type");
    ASSERT_EQ(switches.size(), 2u);
    // The type to go back to is the active one given in the inputs, which the undo has to remember
    // from before the switch.
    EXPECT_EQ(SkipWorld::bodyOf(switches[1]),
              (QJsonObject{{"targetTypeId", "train"}, {"date", "2026-03-10"}}));
}

TEST(SlotSkipTest, FailedSwitchStillSkipsAndItsUndoOnlyUnskips) {
    SkipWorld world;
    world.answerSkip({{"skipped", true}});
    world.answer("/api/tools/unskip-slot", 500, {{"error", "down"}});
    world.answer("/api/tools/set-day-type", 500, {{"error", "down"}});
    const QList<DayAvailableTargetType> types = {type("train", true), type("rest", false)};
    const DayActiveTargetType active{QStringLiteral("train"), QStringLiteral("TRAIN"), QString()};
    SlotSkipSheetModel sheet(
        &world.api, world.inputs(slotOf("t", DaySlotType::training, "Run"), types, active));
    await(sheet.performSkip(true));
    ASSERT_EQ(world.undos.size(), 1);
    // The skip itself went through, so a failed switch is not shown as an error and the host still
    // gets its undo.
    EXPECT_FALSE(sheet.errorText());
    // Twice, and a failing unskip is never reported.
    await(world.undos.front()());
    await(world.undos.front()());
    EXPECT_EQ(world.requestsTo("/api/tools/unskip-slot").size(), 2u);
    // The one request is the switch that failed. Since it did not take effect, the undo has no day
    // type to restore and sends none.
    EXPECT_EQ(world.requestsTo("/api/tools/set-day-type").size(), 1u);
}

TEST(SlotSkipTest, FailedSkipSendsNoSwitchAndARetryClearsTheError) {
    SkipWorld world;
    world.answerSkip({{"error", "x"}});
    const QList<DayAvailableTargetType> types = {type("train", true), type("rest", false)};
    SlotSkipSheetModel sheet(&world.api,
                             world.inputs(slotOf("t", DaySlotType::training, "Run"), types));
    await(sheet.performSkip(true));
    EXPECT_TRUE(sheet.errorText());
    // The switch depends on the skip: with the slot still planned, the day must keep its type.
    EXPECT_TRUE(world.requestsTo("/api/tools/set-day-type").empty());

    Gate gate;
    world.backend.on("POST", "/api/tools/skip-slot", [&gate](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"skipped":true})");
    });
    // The retry is started but not yet awaited, so the gate holds it while the flags are read. The
    // old error has to go when the retry begins, not when it succeeds.
    auto retry = sheet.performSkip(false);
    EXPECT_TRUE(sheet.inFlight());
    EXPECT_FALSE(sheet.errorText());
    gate.open();
    // Awaiting the retry also ends the handler's use of the gate, which it holds by reference,
    // before the test returns.
    await(std::move(retry));
    EXPECT_EQ(world.undos.size(), 1);
}

// The card goes while its skip is on the wire: no crash, and the host still
// hears of the skip.
TEST(SlotSkipTest, ControlDestroyedWhileItsSkipIsPending) {
    SkipWorld world;
    Gate gate;
    world.backend.on("POST", "/api/tools/skip-slot", [&gate](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"skipped":true})");
    });
    // Held by a plain pointer because the test deletes it by hand in the middle of the request.
    auto* button = new SlotSkipButton(std::make_unique<SlotSkipButtonModel>(
        &world.api, world.inputs(slotOf("s", DaySlotType::meal, "Lunch"))));
    button->click();
    // The request must have reached the backend before the button is deleted; otherwise the test
    // could not tell a pending skip from one that was not yet sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.backend.requestCount() == 1; }, 3000));
    EXPECT_FALSE(button->isEnabled());
    delete button;
    gate.open();
    // The report reaches the world through the callback given in the inputs, which does not depend
    // on the button. The wait lets the event loop deliver the answer first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.undos.size() == 1; }, 3000));
}

// The sheet is a panel over its window's scrim, not a window of its own, and
// while its skip runs neither Escape, a close of its panel nor "Cancel" ends it.
TEST(SlotSkipTest, SheetIsAPanelOfItsWindowAndRefusesToCloseWhileItsSkipRuns) {
    SkipWorld world;
    Gate gate;
    world.backend.on("POST", "/api/tools/skip-slot", [&gate](const FakeBackend::Request&) {
        gate.wait();
        // Answers with an error so that the sheet stays open afterwards and its error label can be
        // checked.
        return FakeBackend::Response::json(200, R"({"error":"x"})");
    });
    const QList<DayAvailableTargetType> types = {type("train", true), type("rest", false)};
    QWidget window;
    window.resize(800, 600);
    // The overlay is installed on the window before the click, so the sheet has somewhere to
    // appear.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    auto* button = new SlotSkipButton(
        std::make_unique<SlotSkipButtonModel>(
            &world.api, world.inputs(slotOf("t", DaySlotType::training, "Run"), types)),
        &window);
    // In Qt a child widget counts as visible only while its window is shown, so the isVisible()
    // checks below depend on this call.
    window.show();
    button->click();
    SlotSkipSheet* sheet = button->sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(overlay->sheets().size(), 1);
    SheetPanel* panel = overlay->top();
    EXPECT_EQ(panel->view(), sheet);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_TRUE(world.backend.requestCount() == 0);
    // The second option skips without changing the targets, so a single request is expected.
    sheet->optionButtons()[1]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.backend.requestCount() == 1; }, 3000));
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // Three separate ways to close the panel, all tried while the gate still holds the answer. The
    // panel has to refuse each of them.
    QTest::keyClick(panel, Qt::Key_Escape);
    panel->reject();
    panel->close();
    EXPECT_TRUE(panel->isVisible());
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().inFlight(); }, 3000));
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    // With the request over, the same button works again. Cancelling has to reset the model's flag
    // as well as empty the overlay, so that the two agree.
    sheet->cancelButton()->click();
    EXPECT_FALSE(button->model().showSheet());
    EXPECT_TRUE(overlay->sheets().isEmpty());
}

} // namespace
