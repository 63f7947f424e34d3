/*
 * Runs the checkup field editor against a fake backend and checks its draft, the requests it sends
 * and the texts it shows on failure. A world object shows a day with four field definitions, and
 * the editor takes its draft from that day when it opens. Two kinds of save are kept apart: saving
 * the fields sends the whole draft and dismisses the editor, while saving a training link goes out
 * by itself and leaves it open. Counters fed by the editor's two callbacks tell which of these
 * happened.
 */
#include "health/CheckupFieldConfigModel.h"

#include "day/DayScreenWorld.h"
#include "health/views/CheckupFieldConfigView.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

// The checkup field editor over the fake backend: seeding, what counts as a
// change, what "Save fields" sends, its failure texts, and links.

namespace {

// The day is shown and the answers are set in the constructor, before editor() can run, because an
// editor opened without a day stays empty. Every answer succeeds until a test replaces it.
struct EditorWorld : DayScreenWorld {
    int saved = 0;
    int dismissed = 0;

    explicit EditorWorld(const char* source = "sheet") {
        QJsonObject day = DayJson::day(today());
        // A null slot leaves the key out altogether, which differs from a slot with unknown text.
        // "sleep" covers the first case and "odd", with its capital and trailing space, the
        // second.
        const auto field = [](const char* key, const char* slot) {
            QJsonObject json{{"key", key}, {"label", key}, {"inputKind", "number"}};
            if (slot)
                json.insert("slot", slot);
            return json;
        };
        day.insert(
            "checkupFieldDefs",
            QJsonObject{{"source", source},
                        {"fields", QJsonArray{field("sleep", nullptr), field("mood", "evening"),
                                              field("energy", "both"), field("odd", "Evening ")}}});
        show(day);
        answer("/api/checkup/field-config", 200, {});
        answer("/api/checkup/field-training-link", 200, {});
        answer("/api/tools/list-training-types", 200,
               {{"types", QJsonArray{QJsonObject{{"id", "t-yoga"}, {"name", "Yoga"}}}}});
    }
    // The callbacks capture this world, so it has to outlive the editor; the tests declare the
    // world first for that reason.
    std::unique_ptr<CheckupFieldConfigModel> editor() {
        auto model = std::make_unique<CheckupFieldConfigModel>(
            &api, &clock, &dayState, [this] { ++saved; }, [this] { ++dismissed; });
        model->appear();
        return model;
    }
};

} // namespace

// Shows that hasChanges() compares the draft with what was seeded and does not just remember that
// an edit took place.
TEST(CheckupFieldConfigModelTest, MovingAndChoosingBackLeavesNothingToSave) {
    EditorWorld world;
    auto editor = world.editor();
    ASSERT_EQ(editor->draft().size(), 4);
    EXPECT_EQ(editor->draft()[3].slot, DayCheckupSlot::morning); // "Evening " is not "evening"
    EXPECT_FALSE(editor->hasChanges());
    // The target counts positions before the row is taken out. Moving row 0 to 2 turns sleep,
    // mood, energy, odd into mood, sleep, energy, odd, and moving row 1 to 0 puts sleep back in
    // front.
    editor->move({0}, 2);
    EXPECT_TRUE(editor->hasChanges());
    editor->move({1}, 0);
    EXPECT_FALSE(editor->hasChanges());
    // "sleep" came without a slot and is seeded as morning, so choosing morning again equals the
    // seeded state.
    editor->setSlot(0, DayCheckupSlot::both);
    EXPECT_TRUE(editor->hasChanges());
    editor->setSlot(0, DayCheckupSlot::morning);
    EXPECT_FALSE(editor->hasChanges());

    // A link is saved on its own and never enables "Save fields".
    await(editor->saveTrainingLink("mood", {"t-yoga"}, std::nullopt));
    EXPECT_FALSE(editor->hasChanges());
    // An absent category is left out of the body; it is not sent as null or as an empty text.
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/checkup/field-training-link")[0]),
              (QJsonObject{{"fieldKey", "mood"}, {"trainingTypeIds", QJsonArray{"t-yoga"}}}));
}

TEST(CheckupFieldConfigModelTest, SaveSendsEveryFieldInOrderAndNamesItsFailures) {
    EditorWorld world;
    auto editor = world.editor();
    // Gives odd, sleep, mood, energy, so index 1 in the next line is "sleep".
    editor->move({3}, 0);
    editor->setSlot(1, DayCheckupSlot::evening);

    // A refused request and a server error have different texts. After both, the draft must still
    // count as changed and the editor stay open, so the user can try again.
    const struct {
        int status;
        const char* text;
    } failures[] = {
        {400, "Could not save those fields. Please try again."},
        {500, "Could not save. Check your connection and try again."},
    };
    for (const auto& failure : failures) {
        world.answer("/api/checkup/field-config", failure.status, {{"error", "nope"}});
        await(editor->saveFields());
        EXPECT_EQ(editor->errorText(), failure.text);
        EXPECT_TRUE(editor->hasChanges());
        EXPECT_EQ(world.dismissed, 0);
    }

    world.answer("/api/checkup/field-config", 200, {});
    // The haptics record is shared by the whole process and may hold entries from earlier saves or
    // tests.
    Haptics::clearRecorded();
    await(editor->saveFields());
    EXPECT_FALSE(editor->errorText());
    EXPECT_EQ(world.saved, 1);
    EXPECT_EQ(world.dismissed, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    const auto sent = world.requestsTo("/api/checkup/field-config");
    // The two failed attempts are recorded too, so the last request is the one to read. It carries
    // all four fields, changed or not, with sortOrder equal to the position in the draft, and the
    // unknown slot of "odd" goes out as "morning".
    EXPECT_EQ(
        DayScreenWorld::bodyOf(sent.back())["fields"],
        (QJsonArray{QJsonObject{{"fieldKey", "odd"}, {"slot", "morning"}, {"sortOrder", 0}},
                    QJsonObject{{"fieldKey", "sleep"}, {"slot", "evening"}, {"sortOrder", 1}},
                    QJsonObject{{"fieldKey", "mood"}, {"slot", "evening"}, {"sortOrder", 2}},
                    QJsonObject{{"fieldKey", "energy"}, {"slot", "both"}, {"sortOrder", 3}}}));
}

TEST(CheckupFieldConfigModelTest, LinksComeFromTheSpreadsheetAndASavedLinkReloadsTheDay) {
    // Default fields: no catalogue, no link controls.
    EditorWorld plain("default");
    auto defaults = plain.editor();
    // Gives a request that should not be made time to appear; without the wait the check for none
    // would pass too early.
    plain.settle();
    EXPECT_TRUE(plain.requestsTo("/api/tools/list-training-types").empty());
    EXPECT_TRUE(defaults->rowTrainingTypes().isEmpty());

    EditorWorld world;
    auto editor = world.editor();
    // The catalogue is fetched after the editor appears, so the link choices turn up later.
    ASSERT_TRUE(waitUntil([&] { return !editor->rowTrainingTypes().isEmpty(); }));
    editor->appear(); // shown again: the catalogue is not asked for twice
    world.settle();
    EXPECT_EQ(world.requestsTo("/api/tools/list-training-types").size(), 1u);

    // Counts the loads of the day, which the world has already caused before; only the increase
    // after the link is saved means anything.
    const auto loads = [&] {
        std::size_t count = 0;
        for (const auto& request : world.backend.requests())
            count += request.path == "/api/chat/day-state";
        return count;
    };
    const std::size_t before = loads();
    Haptics::clearRecorded();
    // A saved link is reported through the saved callback but does not dismiss the editor.
    await(editor->saveTrainingLink("sleep", {"t-yoga"}, QStringLiteral("Mobility")));
    EXPECT_EQ(world.saved, 1);
    EXPECT_EQ(world.dismissed, 0);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    EXPECT_TRUE(waitUntil([&] { return loads() > before; }));
    EXPECT_EQ(editor->draft()[0].trainingCategory, "Mobility");

    // A failed link keeps the choice and says so.
    world.answer("/api/checkup/field-training-link", 500, {{"error", "nope"}});
    // Sends an empty choice that the backend refuses. The draft keeps the empty list, the saved
    // count stays at 1, and the links still do not count as a change to the fields.
    await(editor->saveTrainingLink("sleep", {}, std::nullopt));
    EXPECT_EQ(editor->errorText(), "Could not update the training link. Please try again.");
    EXPECT_EQ(world.saved, 1);
    EXPECT_TRUE(editor->draft()[0].trainingTypeIds.isEmpty());
    EXPECT_FALSE(editor->hasChanges());
}

// Seeding happens once: a day that arrives while the editor is open leaves both the draft and the
// empty text as they were.
TEST(CheckupFieldConfigModelTest, WithoutADayAtFirstTheEditorStaysEmptyWhenOneArrives) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
    // Both callbacks are empty because nothing is saved here. Once setParent() has run, the view
    // owns the model and deletes it.
    auto* model = new CheckupFieldConfigModel(&world.api, &world.clock, &world.dayState, {}, {});
    CheckupFieldConfigView view(model);
    model->setParent(&view);
    view.show();
    DayScreenWorld::settle();
    EXPECT_TRUE(model->draft().isEmpty());
    // Collects only labels that would show within the view, so a hidden label with the expected
    // text does not count.
    const auto visibleTexts = [&] {
        QStringList texts;
        for (auto* label : view.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&view))
                texts << label->text();
        }
        return texts;
    };
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("No checkup fields yet.")));
    // isHidden() is true only for a widget hidden itself, not for one inside a hidden parent.
    EXPECT_TRUE(view.saveButton()->isHidden()) << "no footer";

    // The day comes later: the open editor is not filled.
    QJsonObject day = DayJson::day(world.today());
    day.insert("checkupFieldDefs",
               QJsonObject{{"source", "sheet"},
                           {"fields",
                            QJsonArray{QJsonObject{
                                {"key", "sleep"}, {"label", "Sleep"}, {"inputKind", "number"}}}}});
    world.show(day);
    DayScreenWorld::settle();
    EXPECT_TRUE(model->draft().isEmpty());
    EXPECT_TRUE(visibleTexts().contains(QStringLiteral("No checkup fields yet.")));
    EXPECT_TRUE(view.saveButton()->isHidden());
}
