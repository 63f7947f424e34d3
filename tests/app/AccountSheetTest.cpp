/*
 * Drives the account sheet as real widgets, with clicks, keys and rendered images, to check that
 * the view and its model stay connected. The fixture signs a user in and loads a day, and
 * makeSheet adds the app's hooks and the hosted screens, either of which a test can leave out to
 * see rows disappear. Mouse clicks come after the window has been shown and exposed. Animations
 * are switched off by default, so that the advanced section opens at once; the test of the slide
 * switches them on again.
 */
#include "app/views/AccountSheet.h"

#include "app/AccountWorld.h"
#include "health/CheckupFieldConfigModel.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/TrainingLinkControl.h"
#include "platform/Clock.h"
#include "support/Gate.h"
#include "support/Snapshot.h"
#include "ui/MessageSheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The beta flag and the one checkup field are what make the estimate row and the checkup row
// appear.
const std::string kDay = R"({"date":"2024-03-09",
    "targets":{"kcal":2050,"proteinG":140.6,"carbsG":220,"fatG":65},
    "betaFeaturesEnabled":true,
    "checkupFieldDefs":{"source":"default","fields":[{"key":"sleep","label":"Sleep",
        "inputKind":"number","required":true}]}})";

// Holds the world that the sheets work on and records what they ask of the app: dismissed counts
// the requests to close, opened lists the hand-offs.
class AccountSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Appearance::current().setReduceMotion(true);
        world.signInAda();
        world.loadDay(QStringLiteral("2024-03-09"), kDay);
    }
    // The appearance is shared by the whole process, so the setting is put back for the tests that
    // follow; this runs even after a failed ASSERT.
    void TearDown() override { Appearance::current().setReduceMotion(false); }

    // The screens the sheet hosts; the app without them hides their rows.
    static AccountSheet::Hosted someHosted() {
        // A factory left empty takes its row or section off the sheet. Bare widgets do here, since
        // these tests look only at whether a screen is offered and pushed.
        AccountSheet::Hosted hosted;
        hosted.memories = [] { return new QWidget; };
        hosted.checkupFields = [] { return new QWidget; };
        hosted.scales = [] { return new QLabel(QStringLiteral("Scales")); };
        return hosted;
    }

    // The hooks and the dismiss connection capture the fixture, so a sheet made here must not
    // outlive the test.
    std::unique_ptr<AccountSheet> makeSheet(bool withApp = true,
                                            AccountSheet::Hosted hosted = someHosted()) {
        std::optional<AccountSheetModel::AppHooks> app;
        // Without the app the optional stays empty, which the model treats differently from hooks
        // whose callbacks are empty.
        if (withApp)
            app = AccountSheetModel::AppHooks{[] { return QStringLiteral("2024-03-09"); },
                                              [this] { opened.append(QStringLiteral("estimate")); },
                                              [this] { opened.append(QStringLiteral("myDay")); }};
        auto sheet = std::make_unique<AccountSheet>(world.collaborators(), app, std::move(hosted));
        QObject::connect(sheet.get(), &AccountSheet::dismissRequested, [this] { ++dismissed; });
        return sheet;
    }

    AccountWorld world;
    int dismissed = 0;
    QStringList opened;
};

TEST_F(AccountSheetTest, RowsFollowTheAppStateAndTheDay) {
    auto sheet = makeSheet();
    sheet->resize(420, 1000);
    sheet->show();
    for (const char* title :
         {"Add a food estimate", "What the app remembers", "Checkup fields", "My day"})
        EXPECT_NE(sheet->shortcut(QString::fromUtf8(title)), nullptr) << title;

    // No app but the same hosted screens: the hand-off rows go, while the checkup row stays
    // because it needs only its screen and the day.
    auto bare = makeSheet(false);
    bare->resize(420, 1000);
    bare->show();
    EXPECT_EQ(bare->shortcut(QStringLiteral("Add a food estimate")), nullptr);
    EXPECT_EQ(bare->shortcut(QStringLiteral("My day")), nullptr);
    EXPECT_NE(bare->shortcut(QStringLiteral("Checkup fields")), nullptr);
    // A hosted screen the app does not have is not offered: no row, no
    // section and never its type name.
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("ScalesSection")), nullptr);
    // The app but no hosted screens. The day still has a checkup field, yet the row must go, as
    // there would be nothing to push.
    auto none = makeSheet(true, {});
    none->resize(420, 1000);
    none->show();
    EXPECT_EQ(none->shortcut(QStringLiteral("What the app remembers")), nullptr);
    EXPECT_EQ(none->shortcut(QStringLiteral("Checkup fields")), nullptr);
    for (const QLabel* label : none->findChildren<QLabel*>()) {
        // Labels that are hidden inside the sheet may hold what they like; only text a user could
        // read counts.
        if (!label->isVisibleTo(none.get()))
            continue;
        for (const char* name : {"WeightTrendRow", "ScalesSection", "RemindersSection",
                                 "MentorSheetSection", "MemoriesView", "EditProfileView"})
            EXPECT_NE(label->text(), QString::fromLatin1(name));
    }
    EXPECT_EQ(none->findChild<QWidget*>(QStringLiteral("RemindersSection")), nullptr);
}

// Takes one sheet through closing, a pushed screen, the targets editor, a language choice and the
// deletion. The deletion comes last because it ends the session.
TEST_F(AccountSheetTest, ClicksReachTheModel) {
    auto sheet = makeSheet();
    sheet->resize(420, 1400);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));

    // The close button and a pushed screen.
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // The button only sends a request; the owner closes the sheet. That is why the same sheet can
    // be used for the rest of the test.
    EXPECT_EQ(dismissed, 1);
    QTest::mouseClick(sheet->shortcut(QStringLiteral("What the app remembers")), Qt::LeftButton);
    ASSERT_NE(sheet->pushedScreen(), nullptr);
    // The factory returned a plain widget without a name, so the sheet itself must have set this
    // one.
    EXPECT_EQ(sheet->pushedScreen()->objectName(), QStringLiteral("MemoriesView"));
    sheet->popScreen();
    EXPECT_EQ(sheet->pushedScreen(), nullptr);

    // The targets editor is presented over the sheet and closes back to it.
    QTest::mouseClick(sheet->targetsButton(), Qt::LeftButton);
    ASSERT_NE(sheet->targetsEditor(), nullptr);
    EXPECT_TRUE(sheet->model().fields().editTargetsOpen);
    // Rejecting the dialog is the way out without saving. The model's flag has to follow, or it
    // would still count the editor as open.
    sheet->targetsEditor()->reject();
    EXPECT_FALSE(sheet->model().fields().editTargetsOpen);

    // Choosing a language from the menu posts it.
    world.backend.on("POST", "/api/tools/set-preferred-language",
                     FakeBackend::Response::json(200, "{}"));
    QAction* romanian = nullptr;
    for (QAction* action : sheet->languageMenu()->actions())
        if (action->text() == u"Romanian")
            romanian = action;
    ASSERT_NE(romanian, nullptr);
    romanian->trigger();
    // The button is already disabled when trigger() returns, so the wait below really waits for
    // the reply.
    EXPECT_FALSE(sheet->languageButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return sheet->languageButton()->isEnabled(); }));
    // The action found before the request is used again here, so the menu has to update its
    // actions in place and not rebuild them.
    EXPECT_TRUE(romanian->isChecked());

    // Deletion: expand, ask, confirm in the alert.
    world.backend.on("DELETE", "/api/account", FakeBackend::Response{204, {}, ""});
    QTest::mouseClick(sheet->advancedButton(), Qt::LeftButton);
    // Visible right after the click, because motion is reduced in this fixture.
    ASSERT_TRUE(sheet->deleteButton()->isVisible());
    QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
    ASSERT_NE(sheet->deleteAlert(), nullptr);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : sheet->deleteAlert()->buttons())
        if (button->text() == u"Delete")
            confirm = button;
    // The button was looked up by its text; a changed label ends the test here and not in a null
    // pointer.
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    EXPECT_TRUE(waitUntil(
        [&] { return !world.auth.state().description().startsWith(QStringLiteral("signedIn")); }));
}

// While the pushed editor saves, no way out may work, because leaving would drop the editor with
// its save unanswered. The reply is held back to keep it in that state.
TEST_F(AccountSheetTest, TheFieldEditorIsPushedAndHoldsTheDialogWhileItSaves) {
    world.loadDay(QStringLiteral("2024-03-09"), R"({"date":"2024-03-09",
        "checkupFieldDefs":{"source":"sheet","fields":[
            {"key":"sleep","label":"Sleep","inputKind":"number"},
            {"key":"run","label":"Run","inputKind":"number","slot":"evening"}]}})");
    world.backend.on(
        "POST", "/api/tools/list-training-types",
        FakeBackend::Response::json(200, R"({"types":[{"id":"r","name":"Running"}]})"));
    // Shared with the reply handler, whose copy keeps the gate alive for as long as the backend
    // holds the handler.
    auto gate = std::make_shared<Gate>();
    // Owns nothing: its deleter opens the gate when the test ends, also on a failed ASSERT, so the
    // handler is not left waiting. On the normal way out the gate is opened a second time, which
    // open() has to allow.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(), [](Gate* g) { g->open(); });
    world.backend.on("POST", "/api/checkup/field-config", [gate](const FakeBackend::Request&) {
        gate->wait();
        return FakeBackend::Response::json(200, "{}");
    });
    // Declared before the dialog and so destroyed after it; the editor's model keeps using its
    // address until then.
    ManualClock clock(QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
    AccountSheet::Hosted hosted;
    hosted.checkupFields = [&]() -> QWidget* {
        auto* view = new CheckupFieldConfigView(
            new CheckupFieldConfigModel(&world.api, &clock, &world.dayState, {}, {}));
        // The model is made before the view and so gets its parent afterwards; from then on it is
        // deleted together with the view.
        view->model()->setParent(view);
        return view;
    };
    QDialog dialog;
    // Belongs to the dialog as its child, hence the plain pointer. A real dialog is needed because
    // closing the window and pressing Escape are handled by it and not by the sheet.
    auto* sheet = new AccountSheet(world.collaborators(), std::nullopt, std::move(hosted), &dialog);
    QObject::connect(sheet, &AccountSheet::dismissRequested, [&] { ++dismissed; });
    dialog.resize(420, 900);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    sheet->shortcut(QStringLiteral("Checkup fields"))->click();
    auto* editor = qobject_cast<CheckupFieldConfigView*>(sheet->pushedScreen());
    ASSERT_NE(editor, nullptr);
    // Fields from the spreadsheet offer their training link.
    ASSERT_TRUE(waitUntil(
        [&] { return editor->list()->count() == 2 && editor->findChild<TrainingLinkControl*>(); }));

    editor->model()->setSlot(0, DayCheckupSlot::both);
    editor->saveButton()->click();
    // The gate keeps the save unanswered, so the editor stays busy through the attempts below.
    ASSERT_TRUE(waitUntil([&] { return editor->busy(); }));
    // Neither the window, Escape, the close button nor back leaves a saving editor.
    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    sheet->popScreen();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dismissed, 0);
    // Still the same editor and not a new one, so its edits are kept.
    EXPECT_EQ(sheet->pushedScreen(), editor);

    // Saved: back on the sheet's own page, and the dialog closes again.
    gate->open();
    // A finished save takes the editor off the sheet without a further click, and that also ends
    // the hold on the dialog.
    EXPECT_TRUE(waitUntil([&] { return sheet->pushedScreen() == nullptr; }));
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
}

// The one test here with animations on. It waits for the end of each slide, since the states in
// between depend on timing.
TEST_F(AccountSheetTest, TheAdvancedSectionSlidesOpenAndClosed) {
    Appearance::current().setReduceMotion(false);
    auto sheet = makeSheet();
    sheet->resize(420, 1400);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    EXPECT_FALSE(sheet->deleteButton()->isVisible());
    QTest::mouseClick(sheet->advancedButton(), Qt::LeftButton);
    // Shown as soon as the slide starts, so that there is something to reveal while the height
    // grows.
    EXPECT_TRUE(sheet->deleteButton()->isVisible());
    // QWIDGETSIZE_MAX is Qt's value for no height limit. The slide must lift its limit at the end,
    // or later content could be cut off at the old height.
    ASSERT_TRUE(waitUntil([&] {
        return sheet->deleteButton()->height() > 0 &&
               sheet->deleteButton()->parentWidget()->maximumHeight() == QWIDGETSIZE_MAX;
    }));
    QTest::mouseClick(sheet->advancedButton(), Qt::LeftButton);
    // Closing hides the button only when the slide has ended, so this needs a wait where opening
    // did not.
    EXPECT_TRUE(waitUntil([&] { return !sheet->deleteButton()->isVisible(); }));
    EXPECT_FALSE(sheet->model().fields().advancedExpanded);
}

TEST_F(AccountSheetTest, Snapshots) {
    // Stored before the sheets are built, so they show "German" from the start.
    world.defaults.setString(AccountSheetModel::preferredLanguageKey, QStringLiteral("de"));
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto sheet = makeSheet();
        const QImage image = Snapshot::render(sheet.get(), QSize(420, 1180), scheme,
                                              QStringLiteral("account-sheet"));
        // The stored reply language, the shortcuts and the folded advanced section.
        expectShows(image, sheet.get(),
                    {QStringLiteral("German"), QStringLiteral("DAILY TARGETS"),
                     QStringLiteral("What the app remembers"), QStringLiteral("ADVANCED"),
                     QStringLiteral("Sign out")},
                    QStringLiteral("account-sheet"));
        // isVisibleTo looks only at what is hidden within the sheet, so the answer does not depend
        // on the sheet being on screen.
        EXPECT_FALSE(sheet->deleteButton()->isVisibleTo(sheet.get()));
    }
    // A 401 leaves the user signed in and the message in place, so the second colour scheme can
    // repeat the same deletion.
    world.backend.on("DELETE", "/api/account", FakeBackend::Response::json(401, "{}"));
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto sheet = makeSheet(false);
        sheet->model().setAdvancedExpanded(true);
        // Awaited before rendering, so the message is already in the fields when the image is
        // made.
        await(sheet->model().deleteAccount());
        const QImage image = Snapshot::render(
            sheet.get(), QSize(420, 1180), scheme, QStringLiteral("account-sheet-advanced"),
            [](QWidget* widget) {
                auto* view = static_cast<AccountSheet*>(widget);
                auto* scroll = view->findChild<QAbstractScrollArea*>();
                // The end of the scroll range depends on the size the sheet is laid out at, so it
                // is read inside the render callback. Unfolded, the message sits near the bottom
                // and could otherwise be out of view.
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            });
        // Unfolded, with the failed deletion's message under its button.
        const std::optional<QString> failure = sheet->model().fields().errorText;
        // The text is dereferenced below as one of the strings the image must show, so it has to
        // be there.
        ASSERT_TRUE(failure.has_value());
        expectShows(image, sheet.get(), {QStringLiteral("Delete account"), *failure},
                    QStringLiteral("account-sheet-advanced"));
    }
}

} // namespace
