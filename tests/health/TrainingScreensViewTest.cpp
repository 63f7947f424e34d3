/*
 * Drives the training widgets with clicks and key presses and checks what they show, send and
 * report. Tests with a model build the world first, since the model points at its api and clock,
 * then the model, then the view on top. Answers arrive later, so the tests wait on model state or
 * a counter before looking at the widgets. The list sheet keeps its ticks in the host: it reads
 * and writes the set through a pair of functions and tells of changes by signals, with Selection
 * playing the host. The last test renders the screens from shared data.
 */
#include "day/DayScreenWorld.h"
#include "day/TrainingTypesStore.h"
#include "day/views/TrainingTokenView.h"
#include "health/ManageTrainingTypesModel.h"
#include "health/TrainingLinkPickerModel.h"
#include "health/TrainingTypeFormModel.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/ManageTrainingTypesView.h"
#include "health/views/TrainingLinkControl.h"
#include "health/views/TrainingLinkPickerSheet.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingTypeFormSheet.h"
#include "health/views/TrainingTypeListSheet.h"
#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/Gate.h"
#include "support/Snapshot.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The training screens as widgets: the list sheet, the catalogue screen, the
// form, the link views and the token, with a real click through each and
// pictures in light and dark (KOLVANE_SNAPSHOT_DIR).

namespace {

// Leaving out the category gives nullopt, which is a different input from an empty string; the
// grouping test uses both.
TrainingTypeItem type(const QString& id, const QString& name,
                      const std::optional<QString>& category = std::nullopt) {
    TrainingTypeItem item;
    item.id = id;
    item.name = name;
    item.category = category;
    return item;
}

// A host's selection that the sheet reads and writes.
struct Selection {
    QDateTime now{QDate(2026, 3, 20), QTime(12, 0)}; // the host's clock
    QSet<QString> ids;
    int changes = 0;
    int done = 0;
    QList<TrainingTypeItem> added;

    TrainingTypeListSheet::Fields fields(QList<TrainingTypeItem> types) {
        TrainingTypeListSheet::Fields f;
        f.types = std::move(types);
        // Both functions capture this, so the Selection has to outlive every sheet built from
        // these fields. The tests declare the host before the sheet for that reason.
        f.selectedIds = {[this] { return ids; }, [this](const QSet<QString>& v) { ids = v; }};
        // Copied at this moment: setting now on the host later does not reach fields that were
        // already made.
        f.now = now;
        return f;
    }
    // Counts what the sheet reports back.
    void watch(TrainingTypeListSheet* sheet) {
        QObject::connect(sheet, &TrainingTypeListSheet::selectionChanged, [this] { ++changes; });
        QObject::connect(sheet, &TrainingTypeListSheet::doneRequested, [this] { ++done; });
        QObject::connect(sheet, &TrainingTypeListSheet::typeAdded,
                         [this](const TrainingTypeItem& t) { added.append(t); });
    }
};

QStringList headers(const QWidget& sheet) {
    QCoreApplication::processEvents(); // rows added to a shown list show on the next turn
    QStringList names;
    // isHidden is used instead of isVisible because some callers pass a sheet that was never
    // shown. Its children are then not visible, yet only labels hidden explicitly count as hidden.
    for (QLabel* label : sheet.findChildren<QLabel*>(QStringLiteral("sectionHeader")))
        if (!label->isHidden())
            names << label->text();
    return names;
}

} // namespace

TEST(TrainingScreensViewTest, TheListGroupsExactlyAndFiltersByCategoryIgnoringCase) {
    // The input is out of order and has near duplicates. Headers come out sorted without regard to
    // case, but "strength" and "Strength " stay apart because the trailing space counts, and the
    // catch-all group goes last.
    const QList<TrainingTypeItem> types{type("b", "B1", "b"),
                                        type("a", "A1", "A"),
                                        type("none", "Free"),
                                        type("c", "C1", "c"),
                                        type("other", "Odd", TrainingTypeSections::otherLabel()),
                                        type("sp", "Spaced", "Strength "),
                                        type("st", "Lift", "strength"),
                                        type("e", "E1", "")};
    Selection host;
    TrainingTypeListSheet sheet(host.fields(types));
    EXPECT_EQ(headers(sheet), (QStringList{"A", "b", "c", "strength", "Strength ",
                                           TrainingTypeSections::otherLabel()}));
    // The last section gathers three kinds of type in input order: no category, a category spelled
    // like the catch-all label, and an empty category.
    const auto sections = TrainingTypeListSheet::sections(host.fields(types));
    QStringList otherIds;
    for (const TrainingTypeItem& t : sections.last().types)
        otherIds << t.id;
    EXPECT_EQ(otherIds, (QStringList{"none", "other", "e"}));

    struct Case {
        QString restrict;
        QStringList ids;
    };
    // The filter ignores case but not spaces, so "Strength" finds "strength" and not "Strength ".
    // An empty filter picks types with no category or an empty one; "other" is left out although
    // it shares their group, since its category is a real string.
    for (const Case& c :
         QList<Case>{{"Strength", {"st"}}, {"Strength ", {"sp"}}, {"", {"none", "e"}}}) {
        TrainingTypeListSheet::Fields fields = host.fields(types);
        fields.restrictToCategory = c.restrict;
        QStringList ids;
        for (const TrainingTypeItem& t : TrainingTypeListSheet::listedTypes(fields))
            ids << t.id;
        EXPECT_EQ(ids, c.ids) << c.restrict.toStdString();
        TrainingTypeListSheet restricted(fields);
        EXPECT_TRUE(headers(restricted).isEmpty()); // no headers when restricted
    }
}

TEST(TrainingScreensViewTest, RowsLabelTheLastLoggedDayAndTheMinutesKind) {
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    struct Case {
        std::optional<QString> lastLoggedAt;
        std::optional<QString> label;
    };
    // Measured from 20 March: the 16th is four days back. A day in the future reads "Today", and a
    // value that is not in year-month-day form gives no label.
    const QList<Case> cases{
        {"2026-03-20", "Today"}, {"2026-03-19", "Yesterday"},  {"2026-03-16", "4d ago"},
        {"2026-03-25", "Today"}, {"20-03-2026", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        TrainingTypeItem item = type("t", "T");
        item.lastLoggedAt = c.lastLoggedAt;
        EXPECT_EQ(TrainingTypeListSheet::lastLoggedLabel(item, now), c.label)
            << c.lastLoggedAt.value_or("none").toStdString();
    }
    // Three weeks back: a date with the year, not a relative label.
    TrainingTypeItem old = type("t", "T");
    old.lastLoggedAt = "2026-02-27";
    const QString label = *TrainingTypeListSheet::lastLoggedLabel(old, now);
    EXPECT_FALSE(label.contains("ago"));
    // "26" matches a two-digit and a four-digit year alike, so the check does not hang on the date
    // format; the day is the 27th and cannot match by accident.
    EXPECT_TRUE(label.contains("26")) << label.toStdString();

    // The kind is compared exactly, so "Minutes" with a capital gets no tag.
    for (const auto& [kind, tag] : QList<std::pair<std::optional<QString>, bool>>{
             {"minutes", true}, {"Minutes", false}, {"checkbox", false}, {std::nullopt, false}}) {
        TrainingTypeItem item = type("t", "T");
        item.sheetValueKind = kind;
        EXPECT_EQ(TrainingTypeListSheet::showsMinutesTag(item), tag);
    }
}

TEST(TrainingScreensViewTest, ATapChangesOneIdAndOnlyTheCloseButtonCallsDone) {
    Selection host;
    // "hidden" is ticked but lies outside the category shown. The sheet has to change the host's
    // set and not rebuild it from its visible rows, or this id would be lost.
    host.ids = {"hidden", "run"};
    TrainingTypeListSheet::Fields fields =
        host.fields({type("run", "Run", "Cardio"), type("yoga", "Yoga", "Mobility"),
                     type("hidden", "Hidden", "Other cat")});
    fields.restrictToCategory = QStringLiteral("cardio");
    QDialog dialog;
    // The dialog owns the sheet, and the close button is expected to close that dialog as well as
    // emit doneRequested.
    auto* sheet = new TrainingTypeListSheet(fields, &dialog);
    host.watch(sheet);
    dialog.resize(360, 420);
    dialog.show();
    ASSERT_NE(sheet->row("run"), nullptr);
    EXPECT_EQ(sheet->row("yoga"), nullptr);
    EXPECT_EQ(sheet->row("run")->accessibleDescription(), QStringLiteral("Selected"));
    // The recorder is shared by all tests, so it is emptied right before the click whose feedback
    // is checked.
    Haptics::clearRecorded();
    sheet->row("run")->click();
    // "run" was ticked, so the tap removes it: {hidden, run} becomes {hidden}.
    EXPECT_EQ(host.ids, QSet<QString>{"hidden"});
    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    EXPECT_TRUE(sheet->row("run")->accessibleDescription().isEmpty());
    // Read before the close button is pressed, so a tap that also reported done would show here.
    EXPECT_EQ(host.done, 0);
    EXPECT_EQ(sheet->addField(), nullptr); // no list model: lists and ticks only
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(host.done, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TrainingScreensViewTest, TheInlineAddReportsEachOutcome) {
    struct Case {
        const char* what;
        int status;
        QJsonObject answer;
        std::optional<QString> error;
    };
    // Three different failures each have their own text: a 200 with "error", a 200 without a
    // "type" object, and a 500.
    const QList<Case> cases{
        {"added", 200, {{"type", QJsonObject{{"id", "new"}, {"name", "Row"}}}}, std::nullopt},
        {"refused", 200, {{"error", "dup"}}, "Could not add that type. It may already exist."},
        {"no type", 200, {}, "Could not add that type. Please try again."},
        {"fails", 500, {}, "Could not add that type. Check your connection and try again."},
    };
    for (const Case& c : cases) {
        DayScreenWorld world;
        world.answer("/api/tools/add-training-type", c.status, c.answer);
        TrainingTypeListModel model(&world.api, &world.clock, QStringLiteral("Cardio"));
        Selection host;
        TrainingTypeListSheet::Fields fields = host.fields({});
        fields.restrictToCategory = QStringLiteral("Cardio");
        fields.model = &model;
        TrainingTypeListSheet sheet(fields);
        host.watch(&sheet);
        sheet.resize(360, 420);
        sheet.show();
        EXPECT_TRUE(sheet.findChild<QLabel*>(QStringLiteral("emptyState"))->isVisible());
        // Blanks count as no name: the add button stays hidden, and the single request counted
        // further down proves that Return sent nothing either.
        QTest::keyClicks(sheet.addField(), QStringLiteral("   "));
        EXPECT_FALSE(sheet.addButton()->isVisible()) << c.what;
        QTest::keyClick(sheet.addField(), Qt::Key_Return); // blank: nothing sent
        // setText replaces the blanks typed before. The spaces around the name are there to show
        // that the request carries the trimmed "Row".
        sheet.addField()->setText(QStringLiteral("  Row "));
        EXPECT_TRUE(sheet.addButton()->isVisible()) << c.what;
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        // Relies on adding() being true by the time the click returns; otherwise the wait would
        // end at once and the request might not have arrived yet.
        EXPECT_TRUE(waitUntil([&] { return !model.adding(); })) << c.what;
        const auto sent = world.requestsTo("/api/tools/add-training-type");
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(DayScreenWorld::bodyOf(sent[0]),
                  (QJsonObject{{"name", "Row"}, {"category", "Cardio"}}))
            << c.what;
        EXPECT_EQ(model.errorText(), c.error) << c.what;
        EXPECT_EQ(sheet.errorLabel()->isVisible(), c.error.has_value()) << c.what;
        // The host hears of a type only when the backend returned one, so a failure must leave
        // this list empty.
        EXPECT_EQ(host.added.size(), c.error ? 0 : 1) << c.what;
        // The field empties only when the type came back.
        EXPECT_EQ(sheet.addField()->text().isEmpty(), !c.error) << c.what;
    }
}

TEST(TrainingScreensViewTest, TheManageScreenLoadsOnceAndRemovesAfterTheReload) {
    DayScreenWorld world;
    // Holds back the first list answer so that the loading state can be looked at for as long as
    // needed.
    auto firstList = std::make_shared<Gate>();
    // The deleter opens the gate and frees nothing, as the shared pointer owns it. If an ASSERT
    // leaves the test early, this still lets the waiting handler go, and it runs before the world,
    // declared earlier, is torn down.
    const std::unique_ptr<Gate, void (*)(Gate*)> releaseList(firstList.get(),
                                                             [](Gate* gate) { gate->open(); });
    // Atomic because the handlers run on another thread: one can block on its gate while the test
    // goes on.
    std::atomic<int> lists = 0;
    std::atomic<bool> removed = false;
    world.backend.on("POST", "/api/tools/list-training-types", [&](const FakeBackend::Request&) {
        // Counted before the wait, so the test can see that the request has arrived while its
        // answer is still held. The second list call, the reload, does not wait.
        if (++lists == 1)
            firstList->wait();
        return FakeBackend::Response::json(
            200, removed ? R"({"types":[{"id":"b","name":"Bike","category":"Cardio"}]})"
                         : R"({"types":[{"id":"a","name":"Row","lastLoggedAt":"nope"},)"
                           R"({"id":"b","name":"Bike","category":"Cardio"}]})");
    });
    auto removeAnswer = std::make_shared<Gate>();
    const std::unique_ptr<Gate, void (*)(Gate*)> release(removeAnswer.get(),
                                                         [](Gate* gate) { gate->open(); });
    world.backend.on("POST", "/api/tools/remove-training-type",
                     [&removed, removeAnswer](const FakeBackend::Request&) {
                         removeAnswer->wait();
                         // Set after the gate opens, so a list request made before then would
                         // still be answered with both types.
                         removed = true;
                         return FakeBackend::Response::json(200, R"({"removed":true})");
                     });
    int changed = 0;
    ManageTrainingTypesModel model(&world.api, &world.clock, false, [&] { ++changed; });
    ManageTrainingTypesView view(&model);
    view.resize(400, 500);
    view.show();
    // From here to the opening of the gate the first load is in flight, which is the state the
    // spinner checks need.
    ASSERT_TRUE(waitUntil([&] { return lists == 1; }));
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_FALSE(view.emptyLabel()->isVisible());
    firstList->open();
    ASSERT_TRUE(waitUntil([&] { return model.store().didLoad(); }));
    EXPECT_FALSE(view.spinner()->isVisible());
    ASSERT_NE(view.row("a"), nullptr);
    EXPECT_TRUE(view.row("a")->fields().lines.isEmpty()); // not a day key: no line
    // Row has no category and falls under the catch-all header, which follows Cardio.
    EXPECT_EQ(headers(view), (QStringList{"Cardio", TrainingTypesStore::otherLabel()}));

    view.confirmRemoval(model.store().types()[0]); // "Row"
    ASSERT_NE(view.removalDialog(), nullptr);
    EXPECT_TRUE(view.removalDialog()->title().startsWith(QStringLiteral("Remove ")));
    // Found by its text, since the test has no other handle on it; a changed label leaves the
    // pointer null and stops the test before the click.
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : view.removalDialog()->buttons())
        if (button->text() == QStringLiteral("Remove"))
            remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    // The dialog is gone at once; the row stays until the reload drops it.
    EXPECT_TRUE(waitUntil([&] { return view.removalDialog() == nullptr; }));
    // The remove request is still held at its gate here, so a row that vanished now would have
    // been dropped without the backend's word.
    EXPECT_NE(view.row("a"), nullptr);
    removeAnswer->open();
    // The callback comes after the reload, so once it has fired the row and the list count can be
    // checked without another wait.
    EXPECT_TRUE(waitUntil([&] { return changed == 1; }));
    EXPECT_EQ(view.row("a"), nullptr);
    EXPECT_EQ(lists, 2);
    // A further appearance makes no request.
    view.hide();
    view.show();
    // There is no event to wait for when nothing should happen; the pause gives a stray request
    // time to show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(lists, 2);
    EXPECT_EQ(changed, 1);
}

// "+" opens the form as a panel of the window the screen is in; Escape closes
// it.
TEST(TrainingScreensViewTest, TheFormOpensAsAPanelOfTheWindow) {
    DayScreenWorld world;
    world.backend.on("POST", "/api/tools/list-training-types",
                     FakeBackend::Response::json(200, R"({"types":[{"id":"a","name":"Row"}]})"));
    ManageTrainingTypesModel model(&world.api, &world.clock, false, [] {});
    QWidget window;
    window.resize(800, 600);
    // Installed before the form is opened, so that there is an overlay in the window for the form
    // to join.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    auto* view = new ManageTrainingTypesView(&model, &window);
    view->resize(400, 500);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return model.store().didLoad(); }));
    view->addButton()->click();
    // Closing deletes the dialog, and QPointer turns null when that happens, which the last wait
    // uses; a raw pointer would dangle.
    const QPointer<QDialog> form = view->form();
    ASSERT_NE(form, nullptr);
    // A panel is a child widget inside the window and not a top-level window of its own.
    EXPECT_FALSE(form->isWindow());
    EXPECT_EQ(overlay->top(), form.data());
    EXPECT_NE(form->findChild<TrainingTypeFormSheet*>(), nullptr);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return form.isNull(); }));
}

TEST(TrainingScreensViewTest, AFailedFirstLoadShowsTheErrorAndTheEmptyState) {
    DayScreenWorld world;
    world.answer("/api/tools/list-training-types", 500, {});
    ManageTrainingTypesModel model(&world.api, &world.clock, true, [] {});
    ManageTrainingTypesView view(&model);
    view.show();
    // didLoad also turns true when the load fails; it says that the attempt is over, not that
    // there are types.
    ASSERT_TRUE(waitUntil([&] { return model.store().didLoad(); }));
    // With no types from an earlier load to fall back on, the error and the empty state show
    // together.
    EXPECT_TRUE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(),
              QStringLiteral("Could not load. Check your connection and try again."));
    EXPECT_TRUE(view.emptyLabel()->isVisible());
}

TEST(TrainingScreensViewTest, TheTokenReportsEditsAndRemovalAsTyped) {
    QString minutes;
    int removals = 0;
    TrainingTokenView token({QStringLiteral("Running"),
                             true,
                             {[&] { return minutes; }, [&](const QString& t) { minutes = t; }}});
    QObject::connect(&token, &TrainingTokenView::removeRequested, [&] { ++removals; });
    token.show();
    EXPECT_EQ(token.durationField()->placeholderText(), QStringLiteral("min"));
    EXPECT_EQ(token.durationField()->accessibleName(), QStringLiteral("Running minutes"));
    EXPECT_EQ(token.removeButton()->accessibleName(), QStringLiteral("Remove Running"));
    // The letter in the middle comes through unchanged: the field does not filter input, so
    // whoever reads the minutes has to cope with text that is not a number.
    QTest::keyClicks(token.durationField(), QStringLiteral("4a5"));
    EXPECT_EQ(minutes, QStringLiteral("4a5"));
    Haptics::clearRecorded();
    QTest::mouseClick(token.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.light"});
    EXPECT_EQ(token.removeButton()->size(), QSize(24, 24));

    // With the flag false the token has no minutes field at all, so durationField() is null and
    // callers must check it.
    TrainingTokenView plain({QStringLiteral("Yoga"), false, {}});
    EXPECT_EQ(plain.durationField(), nullptr);
}

TEST(TrainingScreensViewTest, TheLinkControlOpensThePickerAndDoneHandsTheChoiceBack) {
    // Optional, so that a signal never sent can be told from one that carried no ids and no
    // category.
    std::optional<std::pair<QStringList, std::optional<QString>>> set;
    int calls = 0;
    TrainingLinkControl control({{type("run", "Run", "Cardio"), type("bike", "Bike", "Cardio")},
                                 {},
                                 std::nullopt,
                                 std::nullopt});
    QObject::connect(&control, &TrainingLinkControl::linkChosen,
                     [&](const QStringList& ids, const std::optional<QString>& category) {
                         ++calls;
                         set.emplace(ids, category);
                     });
    control.show();
    EXPECT_EQ(control.pill()->text(), QStringLiteral("None"));
    QTest::mouseClick(control.pill(), Qt::LeftButton);
    ASSERT_NE(control.picker(), nullptr);
    auto* sheet = control.picker()->findChild<TrainingLinkPickerSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Choosing the group covers the types in it, so "run" can no longer be picked on its own. Done
    // then hands back no ids and the category "Cardio".
    QTest::mouseClick(sheet->groupRow("Cardio"), Qt::LeftButton);
    EXPECT_FALSE(sheet->typeRow("run")->isEnabled()); // covered
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    // Checked right after the click without a wait, so the choice has to be emitted while the
    // click is handled, and exactly once.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->first.isEmpty());
    EXPECT_EQ(set->second, QStringLiteral("Cardio"));
}

TEST(TrainingScreensViewTest, Snapshots) {
    DayScreenWorld world;
    const QList<TrainingTypeItem> types{[&] {
                                            auto t = type("run", "Running", "Cardio");
                                            t.sheetValueKind = "minutes";
                                            t.lastLoggedAt = world.today();
                                            return t;
                                        }(),
                                        type("bike", "Cycling", "Cardio"),
                                        type("squat", "Squats", "Strength"),
                                        type("walk", "Evening walk")};
    // Static because the sheets keep functions that point back at this host; it stays valid
    // however long a rendered sheet lives.
    static Selection host;
    host.ids = {"run", "squat"};
    // Taken from the same world as the day stored on Running, so that its label does not depend on
    // the host's default date.
    host.now = world.clock.now();
    // Answers the load of the manage screen further down. Running is listed first and is the one
    // with a sheet column, which the edit form picture depends on.
    world.answer("/api/tools/list-training-types", 200,
                 {{"types", QJsonArray{QJsonObject{{"id", "run"},
                                                   {"name", "Running"},
                                                   {"category", "Cardio"},
                                                   {"sheetColumn", "E"},
                                                   {"sheetValueKind", "minutes"}},
                                       QJsonObject{{"id", "walk"}, {"name", "Walk"}}}},
                  {"categories", QJsonArray{"Cardio", "Strength"}}});
    TrainingTypeListModel listModel(&world.api, &world.clock, std::nullopt);
    // The lambda makes a new sheet each time it is called, so one rendering cannot leave state
    // behind for another.
    renderBoth("TrainingTypeListSheet-empty", {360, 360}, [&] {
        auto fields = host.fields({});
        fields.model = &listModel;
        return new TrainingTypeListSheet(fields);
    });
    renderBoth("TrainingTypeListSheet-grouped", {360, 520}, [&] {
        auto fields = host.fields(types);
        fields.model = &listModel;
        return new TrainingTypeListSheet(fields);
    });
    // Given no model, so this sheet has no add field, and "cardio" leaves Running and Cycling
    // without headers.
    renderBoth("TrainingTypeListSheet-restricted", {360, 360}, [&] {
        auto fields = host.fields(types);
        fields.restrictToCategory = QStringLiteral("cardio");
        return new TrainingTypeListSheet(fields);
    });
    DayScreenWorld failing;
    failing.answer("/api/tools/add-training-type", 500, {});
    TrainingTypeListModel failingModel(&failing.api, &failing.clock, std::nullopt);
    // The failed add is awaited before the sheet is built, so the model already holds its error
    // text when the picture is made.
    await(failingModel.add(QStringLiteral("Row")));
    renderBoth("TrainingTypeListSheet-error", {360, 420}, [&] {
        auto fields = host.fields(types);
        fields.model = &failingModel;
        return new TrainingTypeListSheet(fields);
    });
    renderBoth("TrainingTokenView", {260, 70}, [] {
        return new TrainingTokenView({QStringLiteral("Running"), true, {}});
    });

    ManageTrainingTypesModel manage(&world.api, &world.clock, true, [] {});
    // Loaded before rendering, so the screen shows its rows instead of the spinner, and the edit
    // form has a first type to open.
    await(manage.appear());
    renderBoth("ManageTrainingTypesView", {400, 420},
               [&] { return new ManageTrainingTypesView(&manage); });
    renderBoth("TrainingTypeFormSheet-add", {420, 560}, [&] {
        auto* form = manage.makeAddForm(nullptr);
        auto* sheet = new TrainingTypeFormSheet(form);
        // The form is made without a parent and then given to the sheet, so deleting the sheet
        // deletes it too; the lambda returns just the sheet, and nothing else would free the form.
        form->setParent(sheet);
        return sheet;
    });
    renderBoth("TrainingTypeFormSheet-edit-connected", {420, 640}, [&] {
        auto* form = manage.makeEditForm(manage.store().types().first(), nullptr);
        auto* sheet = new TrainingTypeFormSheet(form);
        form->setParent(sheet);
        return sheet;
    });
    renderBoth("TrainingLinkPickerSheet", {400, 480}, [&] {
        // Combines a single linked type with a linked category, so the picture has Walk picked by
        // itself beside the Cardio types covered by their group.
        auto* model = new TrainingLinkPickerModel({types, {"walk"}, "Cardio", {}});
        auto* sheet = new TrainingLinkPickerSheet(model);
        model->setParent(sheet);
        return sheet;
    });
    renderBoth("TrainingLinkControl", {360, 48}, [&] {
        return new TrainingLinkControl({types, {"run", "walk"}, std::nullopt, std::nullopt});
    });
}
