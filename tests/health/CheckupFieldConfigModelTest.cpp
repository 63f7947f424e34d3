#include "health/CheckupFieldConfigModel.h"

#include "day/DayScreenWorld.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <gtest/gtest.h>

// The checkup field editor over the fake backend: seeding, what counts as a
// change, what "Save fields" sends, its failure texts, and links.

namespace {

struct EditorWorld : DayScreenWorld {
    int saved = 0;
    int dismissed = 0;

    EditorWorld() {
        QJsonObject day = DayJson::day(today());
        const auto field = [](const char* key, const char* slot) {
            QJsonObject json{{"key", key}, {"label", key}, {"inputKind", "number"}};
            if (slot)
                json.insert("slot", slot);
            return json;
        };
        day.insert(
            "checkupFieldDefs",
            QJsonObject{{"source", "sheet"},
                        {"fields", QJsonArray{field("sleep", nullptr), field("mood", "evening"),
                                              field("energy", "both"), field("odd", "Evening ")}}});
        show(day);
        answer("/api/checkup/field-config", 200, {});
        answer("/api/checkup/field-training-link", 200, {});
    }
    std::unique_ptr<CheckupFieldConfigModel> editor() {
        auto model = std::make_unique<CheckupFieldConfigModel>(
            &api, &clock, &dayState, [this] { ++saved; }, [this] { ++dismissed; });
        model->appear();
        return model;
    }
};

} // namespace

TEST(CheckupFieldConfigModelTest, MovingAndChoosingBackLeavesNothingToSave) {
    EditorWorld world;
    auto editor = world.editor();
    ASSERT_EQ(editor->draft().size(), 4);
    EXPECT_EQ(editor->draft()[3].slot, DayCheckupSlot::morning); // "Evening " is not "evening"
    EXPECT_FALSE(editor->hasChanges());
    editor->move({0}, 2);
    EXPECT_TRUE(editor->hasChanges());
    editor->move({1}, 0);
    EXPECT_FALSE(editor->hasChanges());
    editor->setSlot(0, DayCheckupSlot::both);
    EXPECT_TRUE(editor->hasChanges());
    editor->setSlot(0, DayCheckupSlot::morning);
    EXPECT_FALSE(editor->hasChanges());

    // A link is saved on its own and never enables "Save fields".
    await(editor->saveTrainingLink("mood", {"t-yoga"}, std::nullopt));
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_EQ(DayScreenWorld::bodyOf(world.requestsTo("/api/checkup/field-training-link")[0]),
              (QJsonObject{{"fieldKey", "mood"}, {"trainingTypeIds", QJsonArray{"t-yoga"}}}));
}

TEST(CheckupFieldConfigModelTest, SaveSendsEveryFieldInOrderAndNamesItsFailures) {
    EditorWorld world;
    auto editor = world.editor();
    editor->move({3}, 0);
    editor->setSlot(1, DayCheckupSlot::evening);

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
    Haptics::clearRecorded();
    await(editor->saveFields());
    EXPECT_FALSE(editor->errorText());
    EXPECT_EQ(world.saved, 1);
    EXPECT_EQ(world.dismissed, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    const auto sent = world.requestsTo("/api/checkup/field-config");
    EXPECT_EQ(
        DayScreenWorld::bodyOf(sent.back())["fields"],
        (QJsonArray{QJsonObject{{"fieldKey", "odd"}, {"slot", "morning"}, {"sortOrder", 0}},
                    QJsonObject{{"fieldKey", "sleep"}, {"slot", "evening"}, {"sortOrder", 1}},
                    QJsonObject{{"fieldKey", "mood"}, {"slot", "evening"}, {"sortOrder", 2}},
                    QJsonObject{{"fieldKey", "energy"}, {"slot", "both"}, {"sortOrder", 3}}}));
}
