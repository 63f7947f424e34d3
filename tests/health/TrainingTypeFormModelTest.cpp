/*
 * Checks how the form cleans a typed sheet column, when it allows a save, what a save posts and
 * how a category chip toggles. In the two save tests each table row gets its own world, store and
 * form, and the order within a row matters: the form is seeded from the item, the row's edit runs
 * over that, and then the result is read. A save goes from the form through the store to the fake
 * backend, where the request is read back and compared whole.
 */
#include "health/TrainingTypeFormModel.h"

#include "day/DayScreenWorld.h"
#include "day/TrainingTypesStore.h"
#include "platform/Haptics.h"
#include "support/Await.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The add and edit form's rules, and its saves through a real store over the
// fake backend.

namespace {

// Builds the stored type that the edit cases start from. The arguments are the sheet column, the
// value kind and the category, and one left out stays nullopt, so item({}, {}, "Cardio") has a
// category but no mapping.
TrainingTypeItem item(std::optional<QString> column = std::nullopt,
                      std::optional<QString> kind = std::nullopt,
                      std::optional<QString> category = std::nullopt) {
    TrainingTypeItem type;
    type.id = "t1";
    type.name = "Run";
    type.sheetColumn = std::move(column);
    type.sheetValueKind = std::move(kind);
    type.category = std::move(category);
    return type;
}

} // namespace

TEST(TrainingTypeFormModelTest, TheColumnKeepsAtMostThreeCharactersThenOnlyLetters) {
    // The cut to three characters comes before the filter: "ab1c" is cut to "ab1" and loses its
    // digit, giving "AB", and the c does not move up into the free place. " a b" gives "A" for the
    // same reason. Letters need not be ASCII, and "ß" becomes "SS" in upper case, so "ßx" fills
    // all three places.
    const QList<std::pair<QString, QString>> cases{
        {"ab1c", "AB"}, {"abcd", "ABC"}, {"123", ""},   {"éa1", "ÉA"},
        {"ßx", "SSX"},  {"e", "E"},      {" a b", "A"}, {"", ""},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(TrainingTypeFormModel::normalizeColumn(typed), kept) << typed.toStdString();
}

TEST(TrainingTypeFormModelTest, SavingIsAllowedOnlyForARealChange) {
    struct Case {
        const char* what;
        std::optional<TrainingTypeItem> editing;
        bool connected;
        std::function<void(TrainingTypeFormModel&)> edit;
        bool canSave;
    };
    const auto setName = [](const char* name) {
        return [name](TrainingTypeFormModel& form) { form.setName(name); };
    };
    // The name is compared trimmed but with its case, so "run" is a change from "Run" and " Run "
    // is not. The category is compared without case. The mapping counts only when connected: there
    // a stored "e" is a change without any edit, since the form keeps columns in upper case, and
    // so is a stored column or kind that lacks its other half.
    const QList<Case> cases{
        {"add, blank name", std::nullopt, false, setName("   "), false},
        {"add, any name", std::nullopt, false, setName("Row"), true},
        {"edit, unchanged", item(), false, [](TrainingTypeFormModel&) {}, false},
        {"edit, blank name", item(), false, setName(" \t"), false},
        {"edit, name only in other case", item(), false, setName("run"), true},
        {"edit, name only with spaces around", item(), false, setName(" Run "), false},
        {"edit, category only in other case", item({}, {}, "Cardio"), false,
         [](TrainingTypeFormModel& form) { form.setCategory("cardio"); }, false},
        {"edit, category emptied", item({}, {}, "Cardio"), false,
         [](TrainingTypeFormModel& form) { form.setCategory(" "); }, true},
        {"edit, lower-case column seeded, connected", item("e", "minutes"), true,
         [](TrainingTypeFormModel&) {}, true},
        {"edit, lower-case column seeded, not connected", item("e", "minutes"), false,
         [](TrainingTypeFormModel&) {}, false},
        {"edit, column without kind, connected", item("E"), true, [](TrainingTypeFormModel&) {},
         true},
        {"edit, kind without column, connected", item({}, "minutes"), true,
         [](TrainingTypeFormModel&) {}, true},
        {"edit, mapping unchanged, connected", item("E", "minutes"), true,
         [](TrainingTypeFormModel&) {}, false},
        {"edit, kind changed, not connected", item("E", "minutes"), false,
         [](TrainingTypeFormModel& form) { form.setValueKind("checkbox"); }, false},
    };
    for (const Case& c : cases) {
        DayScreenWorld world;
        TrainingTypesStore store(&world.api);
        TrainingTypeFormModel form({c.editing}, c.connected, &store);
        // Called for the add rows too, where there is no item to seed from. It comes before the
        // edit so that the edit works on the item's values.
        form.seedFromItem();
        c.edit(form);
        EXPECT_EQ(form.canSave(), c.canSave) << c.what;
    }
}

TEST(TrainingTypeFormModelTest, ASaveSendsTheFormAndClosesOnlyWhenItWent) {
    struct Case {
        const char* what;
        std::optional<TrainingTypeItem> editing;
        bool connected;
        std::function<void(TrainingTypeFormModel&)> edit;
        std::string route;
        QJsonObject body;
    };
    // A key too many fails a row just as a missing one does. An add without a column leaves out
    // the kind as well. An edit while connected sends an emptied column as null for both mapping
    // keys, and without a connection both keys are left out. An emptied category goes as
    // clearCategory, but an item that had none sends no category key at all.
    const QList<Case> cases{
        {"add, trimmed, no mapping without a column", std::nullopt, true,
         [](TrainingTypeFormModel& form) {
             form.setName("  Row ");
             form.setCategory(" Cardio ");
             form.setValueKind("minutes");
         },
         "/api/tools/add-training-type", QJsonObject{{"name", "Row"}, {"category", "Cardio"}}},
        {"add with a column", std::nullopt, true,
         [](TrainingTypeFormModel& form) {
             form.setName("Row");
             form.setColumn("f");
             form.setValueKind("checkbox");
         },
         "/api/tools/add-training-type",
         QJsonObject{{"name", "Row"}, {"sheetColumn", "F"}, {"sheetValueKind", "checkbox"}}},
        {"edit, column emptied: the mapping is cleared", item("E", "minutes", "Cardio"), true,
         [](TrainingTypeFormModel& form) { form.setColumn(""); }, "/api/tools/update-training-type",
         QJsonObject{{"typeId", "t1"},
                     {"name", "Run"},
                     {"sheetColumn", QJsonValue::Null},
                     {"sheetValueKind", QJsonValue::Null},
                     {"category", "Cardio"}}},
        {"edit, category emptied, not connected", item("E", "minutes", "Cardio"), false,
         [](TrainingTypeFormModel& form) { form.setCategory(""); },
         "/api/tools/update-training-type",
         QJsonObject{{"typeId", "t1"}, {"name", "Run"}, {"clearCategory", true}}},
        {"edit, name only, no category before", item(), false,
         [](TrainingTypeFormModel& form) { form.setName("Runs"); },
         "/api/tools/update-training-type", QJsonObject{{"typeId", "t1"}, {"name", "Runs"}}},
    };
    for (const Case& c : cases) {
        DayScreenWorld world;
        world.answer("/api/tools/list-training-types", 200, {{"types", QJsonArray{}}});
        world.answer(c.route, 200, {{"type", QJsonObject{{"id", "t1"}, {"name", "Row"}}}});
        TrainingTypesStore store(&world.api);
        TrainingTypeFormModel form({c.editing}, c.connected, &store);
        QSignalSpy finished(&form, &TrainingTypeFormModel::finished);
        form.seedFromItem();
        c.edit(form);
        // Recordings outlast a form, so without this the second row would also see the first row's
        // impact.
        Haptics::clearRecorded();
        await(form.save());
        const auto sent = world.requestsTo(c.route);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]), c.body) << c.what;
        EXPECT_EQ(finished.count(), 1) << c.what;
        EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"}) << c.what;
        EXPECT_FALSE(form.busy()) << c.what;
    }

    // A refused save keeps the form open with the store's text.
    DayScreenWorld world;
    // The refusal comes with status 200 and an error member, so the status alone does not tell
    // success. The store puts its own wording in place of the backend's text.
    world.answer("/api/tools/add-training-type", 200, {{"error", "Run already exists"}});
    TrainingTypesStore store(&world.api);
    TrainingTypeFormModel form({}, false, &store);
    QSignalSpy finished(&form, &TrainingTypeFormModel::finished);
    form.setName("Run");
    await(form.save());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(store.error(), QStringLiteral("A training type with that name already exists."));
    EXPECT_TRUE(form.canSave());
    EXPECT_EQ(form.name(), QStringLiteral("Run"));
}

TEST(TrainingTypeFormModelTest, ACategoryChipTogglesIgnoringCase) {
    DayScreenWorld world;
    TrainingTypesStore store(&world.api);
    TrainingTypeFormModel form({}, false, &store);
    // Lower case against the chip's "Strength": the first tap matches and clears the category. The
    // second tap finds it empty and takes the chip's own spelling, and a different chip replaces
    // the value instead of clearing it.
    form.setCategory("strength");
    form.toggleCategoryChip("Strength");
    EXPECT_EQ(form.category(), QString());
    form.toggleCategoryChip("Strength");
    EXPECT_EQ(form.category(), QStringLiteral("Strength"));
    form.toggleCategoryChip("Cardio");
    EXPECT_EQ(form.category(), QStringLiteral("Cardio"));
}
