/*
 * Runs the sheet section, the setup review and the file picker as real widgets over a fake
 * backend. One store sits behind the section and the review, so a click or keystroke shows up as a
 * change in the store or as a request at the backend, and the tests look there as well as on the
 * screen. Tests refresh the status before they build a section, and load a mapping before they
 * build a setup sheet themselves. Where the state during a request matters, a Gate holds the
 * answer back.
 */
#include "health/views/TrainingLinkControl.h"
#include "platform/Clock.h"
#include "sheets/MentorSheetSectionModel.h"
#include "sheets/MentorSheetSetupModel.h"
#include "sheets/SheetScreens.h"
#include "sheets/SheetTestData.h"
#include "sheets/SpreadsheetPickerModel.h"
#include "sheets/views/MentorSheetSection.h"
#include "sheets/views/MentorSheetSetupSheet.h"
#include "sheets/views/SheetWidgets.h"
#include "sheets/views/SpreadsheetPickerSheet.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/Gate.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using State = MentorSheetStore::MappingState;

// A plain name, one with a dash and one too long for its row; the last also has no time, so the
// snapshots cover a row without a label.
const std::string files = R"j({"files":[
  {"id":"a","name":"Coach Anna \u2014 Macro log 2026","modifiedTime":"2026-03-07T08:00:00Z"},
  {"id":"b","name":"Training journal","modifiedTime":"2026-02-01T08:00:00Z"},
  {"id":"c","name":"A very long spreadsheet name that keeps going well past the width of the row"}]})j";

// The screens use the api, network and backend of BackendFixture, which is a base and so is built
// before these members. The clock comes before the screens because they take its address.
struct ViewsFixture : ::testing::Test, BackendFixture {
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(18, 0), Qt::UTC)};
    SheetScreens screens{SheetScreens::Services{&api, nullptr, &network, &clock, backend.baseUrl(),
                                                QUrl(QStringLiteral("https://sheets.example"))}};
    // Made by the screens, so it is declared after them and destroyed first.
    std::unique_ptr<MentorSheetStore> store = screens.makeStore();

    // These answers hold for every test unless it replaces them. The Drive path is on the same
    // server, since the screens get the backend's address.
    ViewsFixture() {
        signIn();
        backend.on("GET", "/api/google/status", FakeBackend::Response::json(200, linkedStatus));
        backend.on("GET", "/drive/v3/files", FakeBackend::Response::json(200, files));
        backend.on("POST", "/api/tools/list-training-types",
                   FakeBackend::Response::json(
                       200, R"j({"types":[{"id":"t1","name":"Run"}],"categories":[]})j"));
    }
    // Loads a mapping with an unsure date column (0.6) and one checkup field into the store. A
    // failed ASSERT here returns from this helper only; the test is marked as failed but carries
    // on.
    void openReview() {
        backend.on(
            "POST", "/api/tools/analyze-sheet",
            FakeBackend::Response::json(
                200, analysis(0.6, R"j([{"key":"sleep","label":"Sleep (h)","column":"I",)j"
                                   R"j("type":"number","required":false,"confidence":0.7}])j")));
        // The analysis answer must be set before this call, which sends the request.
        store->startMapping(MappingSession::Source::manual);
        ASSERT_TRUE(waitUntil([&] { return store->mappingState().kind == State::Kind::loaded; }));
    }
};

} // namespace

TEST_F(ViewsFixture, SectionAsksBeforeRemovingAndOpensTheSheet) {
    await(store->refreshStatus());
    QList<QUrl> opened;
    MentorSheetSection section(screens.sectionModel(store.get()));
    // The section hands the address out as a signal, so the test can collect it.
    QObject::connect(&section, &MentorSheetSection::openSheetRequested,
                     [&](const QUrl& url) { opened << url; });
    section.resize(420, 400);
    section.show();
    // The buttons of a linked sheet have to be there before the click below uses one.
    ASSERT_TRUE(waitUntil([&] { return section.button(QStringLiteral("Sync now")) != nullptr; }));
    section.button(QStringLiteral("Open in Google Sheets"))->click();
    ASSERT_EQ(opened.size(), 1);
    // The configured base address joined with the spreadsheet id from linkedStatus.
    EXPECT_EQ(opened.first(),
              QUrl(QStringLiteral("https://sheets.example/spreadsheets/d/abc123/edit")));

    backend.on("POST", "/api/tools/disconnect-mentor-sheet", FakeBackend::Response::json(200, ""));
    section.button(QStringLiteral("Remove"))->click();
    ASSERT_NE(section.removeAlert(), nullptr);
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : section.removeAlert()->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Gives a request sent in spite of Cancel the time to arrive; without the pause the loop below
    // could pass too early.
    QTest::qWait(50);
    for (const auto& request : backend.requests())
        EXPECT_NE(request.path, "/api/tools/disconnect-mentor-sheet");
    section.button(QStringLiteral("Remove"))->click();
    ASSERT_TRUE(waitUntil([&] { return section.removeAlert() != nullptr; }));
    for (QAbstractButton* button : section.removeAlert()->buttons())
        if (button->text() == QStringLiteral("Remove"))
            button->click();
    // The comparison adds 0 or 1 for each request, so this waits for one disconnect on record.
    ASSERT_TRUE(waitUntil([&] {
        std::size_t n = 0;
        for (const auto& request : backend.requests())
            n += request.path == "/api/tools/disconnect-mentor-sheet";
        return n == 1;
    }));
}

TEST_F(ViewsFixture, ReviewKeepsTheKeyboardWhileTheUserTypes) {
    openReview();
    MentorSheetSetupSheet sheet(screens.setupModel(store.get()));
    sheet.resize(560, 720);
    sheet.show();
    // A widget only has the keyboard focus while its window is active, and hasFocus() below
    // depends on that.
    QApplication::setActiveWindow(&sheet);
    // The number in the object name is the field's index in the mapping's checkup fields.
    auto* label = sheet.findChild<QLineEdit*>(QStringLiteral("label:0"));
    ASSERT_NE(label, nullptr);
    label->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is added to "Sleep (h)" and
    // does not replace it.
    label->end(false);
    QTest::keyClicks(label, QStringLiteral(" avg"));
    QTest::qWait(50);
    EXPECT_EQ(store->mappingState().mapping->checkupFields[0].label,
              QStringLiteral("Sleep (h) avg"));
    // Looked up again because an edit may rebuild the form. Whichever line edit is there now must
    // hold the focus and the text, or the user would be cut off in the middle of a word.
    auto* rebuilt = sheet.findChild<QLineEdit*>(QStringLiteral("label:0"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->hasFocus());
    EXPECT_EQ(rebuilt->text(), QStringLiteral("Sleep (h) avg"));

    auto* column = sheet.findChild<QLineEdit*>(QStringLiteral("column:0"));
    ASSERT_NE(column, nullptr);
    column->setFocus();
    // Selects the old column "I", so that typing replaces it. The store then gets the cleaned
    // text: "b7-c" loses its digit and hyphen and becomes "BC".
    column->selectAll();
    QTest::keyClicks(column, QStringLiteral("b7-c"));
    QTest::qWait(50);
    EXPECT_EQ(store->mappingState().mapping->checkupFields[0].column, QStringLiteral("BC"));

    // Tapping the amber tag vouches for the date column.
    QAbstractButton* tag = nullptr;
    // Takes the first tag that can be clicked. It has to be the date column's, because the check
    // below expects that confidence to go from 0.6 to 1.0.
    for (auto* button : sheet.findChildren<ConfidenceTag*>())
        if (button->isEnabled() && !tag)
            tag = button;
    ASSERT_NE(tag, nullptr);
    tag->click();
    EXPECT_DOUBLE_EQ(store->mappingState().mapping->confidence.dateColumn, 1.0);

    // Cancel ends the review.
    QSignalSpy dismissed(&sheet, &MentorSheetSetupSheet::dismissRequested);
    sheet.cancelButton()->click();
    EXPECT_EQ(dismissed.size(), 1);
    // Dismissing the view is not enough: the store must have let go of the session too.
    EXPECT_FALSE(store->mappingSession());
}

// The layout review opens as a panel over the window's scrim (over the sheet
// the section sits in), not as a window of its own; it fits at 800x600 in
// either scheme, and Tab goes round its controls with the ring.
TEST_F(ViewsFixture, TheReviewIsAPanelOfTheWindowThatTabGoesRound) {
    await(store->refreshStatus());
    QWidget window;
    window.resize(800, 600);
    // The overlay goes in before the review opens, as the panel is expected on top of it.
    SheetOverlay* overlay = SheetOverlay::install(&window);
    // A child of the window, which deletes it.
    auto* section = new MentorSheetSection(screens.sectionModel(store.get()), &window);
    section->setGeometry(0, 0, 420, 400);
    window.show();
    // The test builds no setup sheet here; the section opens one by itself once the store has a
    // review to show.
    openReview();
    ASSERT_TRUE(waitUntil([&] { return section->setup() != nullptr; }));
    QDialog* panel = section->setup();
    EXPECT_EQ(overlay->top(), panel);
    EXPECT_FALSE(panel->isWindow());
    EXPECT_TRUE(overlay->rect().contains(panel->geometry()));
    const QStringList faults = LayoutCheck::faultsInEitherScheme(panel);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));

    // Qt asks the filter installed last first, so the keyboard policy sees each key before the
    // ring overlay does.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QApplication::setActiveWindow(&window);
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // loop below sends its keys there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QList<QWidget*> stops = KeyboardPolicy::tabStops(panel);
    ASSERT_FALSE(stops.isEmpty());
    stops.first()->setFocus(Qt::TabFocusReason);
    // Runs one step past the last stop to prove that Tab wraps: with three stops the expected
    // indexes are 1, 2 and 0.
    for (qsizetype i = 1; i <= stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops.at(i % stops.size()));
        EXPECT_TRUE(rings.isDrawnAround(QApplication::focusWidget()));
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

TEST_F(ViewsFixture, SyncNowSaysValidatingWhileItRuns) {
    await(store->refreshStatus());
    Gate gate;
    // Holds the sync open, so the busy state lasts until the test has looked at it.
    backend.on("POST", "/api/tools/sync-mentor-sheet", [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"j({"ok":true,"status":"active","inserted":2})j");
    });
    // A guard, not an owner: its deleter only opens the gate. If an ASSERT leaves the test early,
    // the handler is still released, before the gate itself goes away. In a full run the gate is
    // opened twice.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
    MentorSheetSection section(screens.sectionModel(store.get()));
    section.resize(420, 400);
    section.show();
    // Looks at visible labels only, so a hidden one that still has the old text does not count.
    const auto shows = [&](const QString& text) {
        for (auto* label : section.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return section.button(QStringLiteral("Sync now")) != nullptr; }));
    section.button(QStringLiteral("Sync now"))->click();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Validating\u2026")); }));
    // The button is still found as "Sync now" while its visible label says something else.
    EXPECT_FALSE(section.button(QStringLiteral("Sync now"))->isEnabled());
    EXPECT_NE(section.button(QStringLiteral("Sync now"))->findChild<ActivitySpinner*>(), nullptr);
    gate.open();
    // Wait for the visible label and not for the button, which can be found under this name the
    // whole time.
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Sync now")); }));
    EXPECT_TRUE(section.button(QStringLiteral("Sync now"))->isEnabled());
}

TEST_F(ViewsFixture, CustomFieldsLinkWithTheCheckupsControlAndARefusalIsBroughtIntoView) {
    openReview();
    MentorSheetSetupSheet sheet(screens.setupModel(store.get()));
    sheet.resize(560, 280); // a short window: the form scrolls a lot
    sheet.show();
    // Once the user's training types are in, each custom field has the full link control.
    TrainingLinkControl* link = nullptr;
    // The single equals sign is meant: it keeps the control that was found and ends the wait as
    // soon as there is one.
    ASSERT_TRUE(waitUntil([&] { return (link = sheet.findChild<TrainingLinkControl*>()); }));
    ASSERT_NE(link->pill(), nullptr);
    // Sends the control's signal directly, so this checks the way from the control to the store
    // without opening its menu.
    emit link->linkChosen({QStringLiteral("t1")}, std::nullopt);
    EXPECT_EQ(store->mappingState().mapping->checkupFields[0].trainingTypeIds,
              QStringList{QStringLiteral("t1")});

    // The user is at the bottom, at the activation button; the refusal's
    // banner sits higher up, after the custom fields.
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QAbstractButton* activate = nullptr;
    // Each try scrolls to the end again and looks the button up anew, because the form can still
    // grow or be rebuilt. It is done when there is something to scroll and the button's lower edge
    // is inside the viewport.
    ASSERT_TRUE(waitUntil([&] {
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        activate = sheet.button(QStringLiteral("Looks right, activate sync"));
        return activate && bar->maximum() > 0 &&
               activate->mapTo(scroll->viewport(), QPoint(0, activate->height())).y() <=
                   scroll->viewport()->height();
    }));
    backend.on("POST", "/api/tools/confirm-sheet-mapping", FakeBackend::Response::json(500, "{}"));
    activate->click();
    // Finds the banner afresh on each call and wants both its edges inside the viewport. In a
    // viewport 200 high, a banner 40 high passes with its top from 0 to 160.
    const auto bannerInView = [&] {
        auto* banner = sheet.findChild<QWidget*>(QStringLiteral("confirmErrorBanner"));
        if (!banner || !banner->isVisible())
            return false;
        const int top = banner->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + banner->height() <= scroll->viewport()->height();
    };
    EXPECT_TRUE(waitUntil(bannerInView, 5000));
}

// In the window, with the keyboard's rules on, as the user meets it: the
// activation button clicked (so it has the focus) at the bottom of a long
// form in a short window. The refusal's banner comes into view and stays
// there, however the form is rebuilt around the busy button.
TEST_F(ViewsFixture, ARefusedActivationInTheWindowKeepsItsBannerInView) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    // A guard whose deleter takes both filters off and deletes nothing. It is declared after them,
    // so it runs before they are destroyed, also when an ASSERT ends the test early.
    const std::unique_ptr<QObject, std::function<void(QObject*)>> remove(&keyboard, [&](QObject*) {
        qApp->removeEventFilter(&keyboard);
        qApp->removeEventFilter(&rings);
    });
    openReview();
    QWidget window;
    window.resize(800, 420);
    SheetOverlay::install(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* sheet = new MentorSheetSetupSheet(screens.setupModel(store.get()));
    // Shows the sheet in a panel of the window; the test goes on working with the sheet and closes
    // the panel at the end.
    QDialog* panel = SheetOverlay::present(sheet, &window, QStringLiteral("MentorSheetSetupPanel"));
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<TrainingLinkControl*>() != nullptr; }));
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QAbstractButton* activate = nullptr;
    // The view must really be at the bottom before the click, or the banner could be in sight
    // without any scrolling.
    ASSERT_TRUE(waitUntil([&] {
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        activate = sheet->button(QStringLiteral("Looks right, activate sync"));
        return activate && bar->maximum() > 0 &&
               activate->mapTo(scroll->viewport(), QPoint(0, activate->height())).y() <=
                   scroll->viewport()->height();
    }));
    Gate gate;
    // The refusal waits behind the gate, so the form can be checked while the activation is still
    // running.
    backend.on("POST", "/api/tools/confirm-sheet-mapping", [&](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(500, "{}");
    });
    // Opens the gate on an early exit too, so the handler is not left waiting.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(&gate, [](Gate* g) { g->open(); });
    // click() does not move the focus as a press of the mouse would, so it is set by hand.
    activate->setFocus(Qt::MouseFocusReason);
    activate->click();
    // While it runs the user is still where they were.
    ASSERT_TRUE(waitUntil([&] { return store->isConfirmingMapping(); }));
    QTest::qWait(50);
    // Compares with half the range and not with the exact end, as the form's height may change
    // while it is busy: with a maximum of 1000 the position must be above 500.
    EXPECT_GT(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum() / 2);
    gate.open();
    const auto bannerInView = [&] {
        auto* banner = sheet->findChild<QWidget*>(QStringLiteral("confirmErrorBanner"));
        if (!banner || !banner->isVisible())
            return false;
        const int top = banner->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + banner->height() <= scroll->viewport()->height();
    };
    ASSERT_TRUE(waitUntil(bannerInView, 5000));
    // It stays in view once the form has settled.
    QTest::qWait(600);
    // A single look with no waiting, so a banner that came into view and was then scrolled away
    // fails here.
    EXPECT_TRUE(bannerInView());
    panel->close();
}

TEST_F(ViewsFixture, Snapshots) {
    await(store->refreshStatus());
    // Adds the banner of a successful sync with a count of 3 to the first picture.
    store->setSyncBanner(
        MentorSheetStore::SyncBanner{MentorSheetStore::SyncBanner::Kind::success, 3});
    // Takes a function that makes the widget, not a finished one, so a rendering starts from the
    // store's present state. The last argument lets the event loop run for 50 ms to settle the
    // layout.
    renderBoth(
        QStringLiteral("MentorSheetSection-linked"), 420,
        [&] { return new MentorSheetSection(screens.sectionModel(store.get())); },
        [](QWidget*) { QTest::qWait(50); });

    // A new answer changes nothing until the status is refreshed, so it is set first. This one
    // joins a long file name with a pending sync and a needed scope migration.
    backend.on("GET", "/api/google/status",
               FakeBackend::Response::json(
                   200, R"j({"connected":true,"hasFile":true,"fileName":"Coach Anna — )j"
                        R"j(Macro log 2026 with a long name","syncStatus":"pending",)j"
                        R"j("scopeMigrationRequired":true})j"));
    await(store->refreshStatus());
    renderBoth(
        QStringLiteral("MentorSheetSection-pending"), 420,
        [&] { return new MentorSheetSection(screens.sectionModel(store.get())); },
        [](QWidget*) { QTest::qWait(50); });

    // Not connected and without a file, which leaves the section with its offer to connect.
    backend.on("GET", "/api/google/status",
               FakeBackend::Response::json(200, R"j({"connected":false,"hasFile":false})j"));
    await(store->refreshStatus());
    renderBoth(
        QStringLiteral("MentorSheetSection-connect"), 420,
        [&] { return new MentorSheetSection(screens.sectionModel(store.get())); },
        [](QWidget*) { QTest::qWait(50); });

    // The width goes into the snapshot's name, so the sizes in this list must differ in width. The
    // longer wait of 300 ms is for the file list, which the picker fetches after it opens.
    for (const QSize size : {QSize(440, 560), QSize(800, 600)}) {
        renderBoth(
            QStringLiteral("SpreadsheetPickerSheet-%1").arg(size.width()), size,
            [&] { return new SpreadsheetPickerSheet(screens.pickerModel(QStringLiteral("tok"))); },
            [](QWidget*) { QTest::qWait(300); });
    }

    openReview();
    // The analysis suggests a row per day; this switches the loaded mapping to fixed cells, so the
    // pictures show that form. It needs the mapping that openReview() has just loaded.
    store->chooseTargetLocation(QStringLiteral("fixedCells"));
    for (const QSize size : {QSize(560, 1900), QSize(900, 1700)}) {
        renderBoth(
            QStringLiteral("MentorSheetSetupSheet-%1").arg(size.width()), size,
            [&] { return new MentorSheetSetupSheet(screens.setupModel(store.get())); },
            [](QWidget*) { QTest::qWait(300); });
    }
}
