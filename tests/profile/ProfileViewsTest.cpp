/*
 * Drives the profile area's Qt widgets with simulated keys and clicks against a fake backend, and
 * takes pictures of them in their states. Each test first sets up a world object, which holds the
 * session or day, the canned answers and the requests received. A model built on that world goes
 * into the view under test. Loading is asynchronous, so tests wait with qWaitFor for a row, list
 * or button before checking further. An answer has to be registered before the view or click that
 * asks for it, and the world has to outlive the models that point into it.
 */
#include "auth/AuthWorld.h"
#include "day/DayScreenWorld.h"
#include "platform/DateText.h"
#include "profile/MemoryText.h"
#include "profile/views/BirthdateRow.h"
#include "profile/views/EditProfileView.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/EmailRow.h"
#include "profile/views/GenderRow.h"
#include "profile/views/MemoriesView.h"
#include "profile/views/NameRow.h"
#include "profile/views/PreferredFoodsEditor.h"
#include "profile/views/RemovableChip.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/ActivitySpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QBackingStore>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

// The profile area's screens as widgets: what the user can do with them, and
// pictures of each in its states.

namespace {

const std::string kProfile = "/api/user/profile";
// The number of foods matters: the first test counts five chips, and four after one is removed.
const char* kFullProfile =
    R"({"gender":"female","birthdate":"1990-04-02","preferredFoods":["Oats","Greek yogurt",)"
    R"("Lentil soup","Tofu","Berries"]})";

// Restores a stored session before the test body runs, and builds profile models on it. The models
// receive pointers to auth, api and clock, so a test declares the world before the view that takes
// the model.
struct ProfileViewWorld : AuthWorld {
    ProfileViewWorld(std::optional<QString> email = QStringLiteral("ada.lovelace@example.com")) {
        // The session has to be in the keychain before bootstrap restores it; the name Ada that
        // the tests find in the name field starts here. Passing nullopt as the email gives a
        // session without an address.
        keychain.save(
            {QStringLiteral("tok"), QStringLiteral("u1"), email, QStringLiteral("Ada"), {}});
        await(auth.bootstrap());
    }
    std::unique_ptr<EditProfileModel> model() {
        return std::make_unique<EditProfileModel>(&auth, nullptr, &api, &clock);
    }
    // Counts the recorded requests whose method and path both match exactly. Each comparison
    // yields a bool, which adds 0 or 1 to the sum.
    int requestsTo(const std::string& method, const std::string& path) const {
        int n = 0;
        for (const auto& request : backend.requests())
            n += request.method == method && request.path == path;
        return n;
    }
};

// A memory that was never confirmed lacks the lastConfirmedAt key altogether, rather than carrying
// a null.
QJsonObject memoryJson(const QString& id, const QString& kind, const QString& value,
                       const std::optional<QString>& confirmed) {
    QJsonObject json{{"id", id}, {"kind", kind}, {"value", value}};
    if (confirmed)
        json.insert("lastConfirmedAt", *confirmed);
    return json;
}

// The three memories differ on purpose: a short one with fractional seconds in its time, one long
// enough to need several lines, and one without a confirmation date. Their order counts too,
// because the tests address rows by index: row 1 is "b" and row 2 is "c".
void serveMemories(DayScreenWorld& world) {
    world.answer(
        "/api/tools/list-memories", 200,
        {{"memories",
          QJsonArray{memoryJson("a", "fact", "Trains in the evening three times a week",
                                "2025-03-01T08:15:30.250Z"),
                     memoryJson("b", "interpretation",
                                "Prefers quick breakfasts on weekdays, usually something with "
                                "oats or yogurt and a piece of fruit, and rarely cooks before "
                                "work because the mornings are busy with the school run and "
                                "getting to the train on time",
                                "2025-02-11T10:00:00Z"),
                     memoryJson("c", "food preference", "Avoids very spicy food", std::nullopt)}},
         {"total", 3}});
}

} // namespace

// Follows one edit from the loaded profile to the request. Return and the later loss of focus are
// both occasions to save the name, and together they may send only one update.
TEST(EditProfileViewTest, NameSavesOnceOnReturnAndTheRowsComeWithTheProfile) {
    ProfileViewWorld world;
    world.backend.on("POST", "/api/auth/update-user", FakeBackend::Response::json(200, "{}"));
    world.backend.on("GET", kProfile, FakeBackend::Response::json(200, kFullProfile));
    EditProfileView view(world.model());
    view.resize(420, 700);
    view.show();
    // The gender row is null until the profile has arrived, so this wait also guards the
    // dereferences of the profile's rows below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.genderRow() != nullptr; }));
    EXPECT_TRUE(view.emailRow()->isVisible());
    EXPECT_EQ(view.nameRow()->field()->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(view.genderRow()->option(GenderChoice::female)->isChecked());
    EXPECT_TRUE(view.birthdateRow()->model().isSet());
    // The birthdate is written as the app writes a day with its year.
    EXPECT_EQ(view.birthdateRow()->picker()->displayFormat(),
              DateText::pattern(DateText::Style::dayMonthYear));
    // The expected text is fixed to British English, so the machine's own locale cannot change the
    // month name or the order of the parts.
    EXPECT_EQ(QLocale(QLocale::English, QLocale::UnitedKingdom)
                  .toString(view.birthdateRow()->picker()->date(),
                            DateText::pattern(DateText::Style::dayMonthYear,
                                              QLocale(QLocale::English, QLocale::UnitedKingdom))),
              QStringLiteral("2 Apr 1990"));
    EXPECT_EQ(view.foodsEditor()->chips().size(), 5);

    // Selecting the whole text first makes the typed name replace "Ada" instead of being added to
    // it.
    QLineEdit* name = view.nameRow()->field();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Ada L."));
    QTest::keyClick(name, Qt::Key_Return);
    view.foodsEditor()->field()->setFocus(); // the name field loses focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.auth.userName() == QStringLiteral("Ada L."); }));
    // The new name may already be in place while a second request is still on its way. The extra
    // 50 ms give such a duplicate time to reach the backend before the count.
    QTest::qWait(50);
    EXPECT_EQ(world.requestsTo("POST", "/api/auth/update-user"), 1);

    // A chip's button removes its food and sends the list.
    world.backend.on("PUT", kProfile, FakeBackend::Response::json(200, "{}"));
    QTest::mouseClick(view.foodsEditor()->chips().first()->removeButton(), Qt::LeftButton);
    // Checked straight after the click, without a wait: the chip goes at once, 5 to 4, and does
    // not depend on the reply to the PUT.
    EXPECT_EQ(view.foodsEditor()->chips().size(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.requestsTo("PUT", kProfile) == 1; }));
}

// Scrolled inside its panel, the column is drawn afresh where it moves: what
// the window holds along the panel's left edge is the panel, never the
// scrim showing through from the panel's rounded corner.
TEST(EditProfileViewTest, ScrollingInsideThePanelLeavesNoneOfTheScrimBehind) {
    ProfileViewWorld world;
    world.backend.on("GET", kProfile, FakeBackend::Response::json(200, kFullProfile));
    QWidget window;
    window.resize(800, 600);
    SheetOverlay::install(&window);
    window.show();
    // Created with new because the sheet takes the widget over. The panel is held in a QPointer,
    // which turns null if the dialog is destroyed.
    auto* view = new EditProfileView(world.model());
    QPointer<QDialog> panel =
        SheetOverlay::present(view, &window, QStringLiteral("EditProfilePanel"), QSize(420, 360));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->genderRow() != nullptr; }));
    // The positions below are measured once, so the panel has to have come to rest before the
    // scrolling starts.
    QTest::qWait(400);
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // With a maximum of 0 the column would fit the panel, the loop would only set the value 0, and
    // the test would pass without having scrolled.
    ASSERT_GT(bar->maximum(), 0);
    // Moves in steps of 37, as in 0, 37, 74, and lets the event loop run after each one so that
    // the moves are painted separately rather than merged into one repaint.
    for (int value = 0; value <= bar->maximum(); value += 37) {
        bar->setValue(value);
        QTest::qWait(20);
    }
    QTest::qWait(50);
    // Reads the pixels the window already holds. Grabbing the widget would paint it anew and so
    // wipe out the very leftovers the test looks for. The cast gives null where the backing store
    // does not paint into a QImage.
    const auto* held = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    ASSERT_NE(held, nullptr);
    // Widget coordinates are logical while the image is in device pixels. At a ratio of 2, the
    // point (10, 20) is read at (20, 40).
    const qreal scale = window.devicePixelRatioF();
    // Both rectangles are mapped into the window's coordinates, so they can be compared with each
    // other and with the held image.
    const QRect area(panel->mapTo(&window, QPoint()), panel->size());
    const QRect shown(scroll->viewport()->mapTo(&window, QPoint()), scroll->viewport()->size());
    const auto pixel = [&](int x, int y) {
        return held->pixelColor(QPointF(QPointF(x, y) * scale).toPoint()).rgb();
    };
    // A point 6 pixels left of the panel, halfway down, shows the scrim alone and gives the colour
    // that must not turn up inside.
    const QRgb scrim = pixel(area.left() - 6, area.center().y());
    for (int y = shown.top(); y < std::min(shown.bottom(), area.bottom() - 24); ++y)
        ASSERT_NE(pixel(area.left() + 4, y), scrim) << "at " << y;
}

TEST(EditProfileViewTest, WithoutAnAddressThereIsNoEmailRowAndAFailureOffersTryAgain) {
    ProfileViewWorld world(std::nullopt);
    world.backend.on("GET", kProfile, FakeBackend::Response::json(500, "{}"));
    EditProfileView view(world.model());
    view.resize(420, 600);
    view.show();
    EXPECT_FALSE(view.emailRow()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.tryAgainButton()->isVisible(); }));
    EXPECT_EQ(view.loadErrorText()->text(),
              QStringLiteral("Couldn't load your profile. Check your connection and try again."));
    // The new answer has to be in place before the click, because the retry sends its request to
    // the same path.
    world.backend.on("GET", kProfile, FakeBackend::Response::json(200, "{}"));
    QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
    // Looked at directly after the click, while the reply is still pending; later the spinner
    // would have given way to the rows.
    EXPECT_TRUE(view.loadingSpinner()->isVisible());
    // An empty profile object is a successful load: the rows appear, with the foods and the
    // birthdate in their unset states.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.genderRow() != nullptr; }));
    EXPECT_FALSE(view.tryAgainButton()->isVisible());
    EXPECT_TRUE(view.foodsEditor()->emptyText()->isVisible());
    EXPECT_TRUE(view.birthdateRow()->notSetLabel()->isVisible());
    // A birthdate that is not set keeps its picker on screen but dimmed.
    EXPECT_DOUBLE_EQ(view.birthdateRow()->pickerOpacity(), 0.6);

    // A long address keeps to one line, shortened in the middle.
    EmailRow row;
    // At 200 pixels the address cannot fit. U+2026 is the ellipsis, and the checks on both ends
    // show that the cut falls between them.
    row.resize(200, 80);
    row.setEmail(QStringLiteral("a.very.long.address.for.someone@subdomain.example.com"));
    row.show();
    EXPECT_TRUE(row.shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(row.shownText().startsWith(QStringLiteral("a.")));
    EXPECT_TRUE(row.shownText().endsWith(QStringLiteral(".com")));
}

// Each picture pairs a function that builds the widget with one that brings it into the wanted
// state. The waiting happens in the second, so the picture shows loaded rows or the error rather
// than the spinner.
TEST(EditProfileViewTest, Pictures) {
    ProfileViewWorld world;
    world.backend.on("GET", kProfile, FakeBackend::Response::json(200, kFullProfile));
    for (const QSize size : {QSize(800, 600), QSize(1280, 720)}) {
        renderBoth(
            QStringLiteral("EditProfileView-rows-%1").arg(size.width()), size,
            [&] { return new EditProfileView(world.model()); },
            [](QWidget* widget) {
                auto* view = static_cast<EditProfileView*>(widget);
                EXPECT_TRUE(QTest::qWaitFor([&] { return view->genderRow() != nullptr; }));
                QTest::qWait(20);
            });
    }
    ProfileViewWorld failing(std::nullopt);
    failing.backend.on("GET", kProfile, FakeBackend::Response::json(500, "{}"));
    renderBoth(
        QStringLiteral("EditProfileView-error"), QSize(800, 600),
        [&] { return new EditProfileView(failing.model()); },
        [](QWidget* widget) {
            auto* view = static_cast<EditProfileView*>(widget);
            EXPECT_TRUE(QTest::qWaitFor([&] { return view->tryAgainButton()->isVisible(); }));
        });
    // The editor full, with a refused save's line.
    ProfileStore store(&world.api);
    // Twenty foods reach the editor's limit, at which the limit line is shown and the entry field
    // is hidden.
    QStringList many;
    for (int i = 1; i <= 20; ++i)
        many.append(QStringLiteral("Food %1").arg(i));
    store.setProfile(UserProfile{std::nullopt, std::nullopt, many});
    world.backend.on("PUT", kProfile, FakeBackend::Response::json(400, "{}"));
    renderBoth(
        QStringLiteral("PreferredFoodsEditor-full"), 420,
        [&] {
            return new PreferredFoodsEditor(
                std::make_unique<PreferredFoodsModel>(&store, &world.api));
        },
        [](QWidget* widget) {
            auto* editor = static_cast<PreferredFoodsEditor*>(widget);
            // The backend refuses the save that this removal causes. The checks after the wait
            // expect the limit line and no field, which is the state of a full list, so the
            // refused removal must not leave a free place.
            editor->model().remove(QStringLiteral("Food 3"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor->model().errorText().has_value(); }));
            // isVisibleTo asks whether the line would show if the editor did, so the answer does
            // not depend on the editor itself being on screen.
            EXPECT_TRUE(editor->limitLine()->isVisibleTo(editor));
            EXPECT_FALSE(editor->field()->isVisibleTo(editor));
        });
}

// Takes the sheet through typing, an invalid value, a save and the closing that follows, all in a
// real QDialog, since Return, Escape and close get their usual meaning from the dialog.
TEST(EditTargetsSheetTest, TypingShowsTheCaloriesAndABusySheetCannotBeClosed) {
    DayScreenWorld world;
    QJsonObject day = DayJson::day(world.today());
    day.insert("targets", QJsonObject{{"proteinG", 150}, {"carbsG", 220}, {"fatG", 70}});
    world.show(day);
    world.backend.on("POST", "/api/tools/set-macro-targets", [](const FakeBackend::Request&) {
        // Holding the reply back for 300 ms keeps the sheet busy long enough for the checks
        // between the click and the closing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FakeBackend::Response::json(200, R"({"targetId":"t1"})");
    });
    int saved = 0;
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* sheet = new EditTargetsSheet(std::make_unique<EditTargetsModel>(
        &world.dayState, &world.api, &world.clock, world.today(), [&] { ++saved; }));
    layout->addWidget(sheet);
    // Ties the sheet's own request to close to accept, so the Accepted result at the end shows
    // that the sheet ended the dialog, not Escape, which would reject it.
    QObject::connect(sheet, &EditTargetsSheet::closeRequested, &dialog, &QDialog::accept);
    dialog.resize(420, 480);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* protein = sheet->field(EditTargetsModel::Field::protein);
    EXPECT_EQ(protein->text(), QStringLiteral("150"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return protein->hasFocus(); }));
    // Protein and carbs count 4 kcal per gram and fat 9: 150 * 4 + 220 * 4 + 70 * 9 = 600 + 880 +
    // 630 = 2110. The locale writes the number, with a group separator where it uses one.
    EXPECT_EQ(sheet->kcalLabel()->text(), QLocale().toString(qint64(2110)));
    // The line naming the day stays hidden when the targets are for today.
    EXPECT_FALSE(sheet->dayLine()->isVisible());

    protein->selectAll();
    // Without a valid number in every field there is no sum to show, so a dash stands in for it
    // and saving is blocked.
    QTest::keyClicks(protein, QStringLiteral("abc"));
    EXPECT_EQ(sheet->kcalLabel()->text(), QStringLiteral("\u2014"));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    protein->selectAll();
    QTest::keyClicks(protein, QStringLiteral("160"));
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    // In a QDialog, Return normally presses the default button, and push buttons there are
    // auto-default unless told otherwise, so this needs a check of its own.
    QTest::keyClick(protein, Qt::Key_Return); // Return saves nothing
    EXPECT_FALSE(sheet->model().busy());

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->model().busy());
    EXPECT_FALSE(protein->isEnabled());
    EXPECT_FALSE(sheet->closeButton()->isEnabled());
    EXPECT_EQ(sheet->saveButton()->accessibleDescription(), QStringLiteral("Saving"));
    // Neither the window's close nor Escape ends a busy sheet.
    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // The dialog goes away by itself once the delayed reply has arrived and the save has
    // succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }));
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(EditTargetsSheetTest, Pictures) {
    DayScreenWorld world;
    QJsonObject day = DayJson::day(world.today());
    // The half gram of protein puts a fractional value into the picture.
    day.insert("targets", QJsonObject{{"proteinG", 152.5}, {"carbsG", 240}, {"fatG", 70}});
    world.show(day);
    // The refusal arrives with status 200 and an error in the body, so the status alone does not
    // tell the sheet that saving failed.
    world.answer("/api/tools/set-macro-targets", 200, {{"error", "invalid_targets"}});
    for (const bool failed : {false, true}) {
        renderBoth(
            QStringLiteral("EditTargetsSheet-%1").arg(failed ? "error" : "tomorrow"),
            QSize(420, 480),
            [&] {
                return new EditTargetsSheet(std::make_unique<EditTargetsModel>(
                    &world.dayState, &world.api, &world.clock,
                    failed ? world.today() : world.offset(1), [] {}));
            },
            [failed](QWidget* widget) {
                auto* sheet = static_cast<EditTargetsSheet*>(widget);
                if (!failed)
                    return;
                // Waits for the whole save, so that the error is there before the picture is
                // taken.
                await(sheet->model().save());
            });
    }
}

TEST(MemoriesViewTest, DeleteShowsTheNoticeAndUndoBringsTheRowBack) {
    DayScreenWorld world;
    serveMemories(world);
    MemoriesView view(std::make_unique<MemoriesModel>(&world.api, &world.scheduler));
    view.resize(420, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.currentContent() == view.list(); }));
    EXPECT_EQ(view.list()->model()->rowCount(), 3);
    EXPECT_FALSE(view.toast()->isVisible());
    // A screen reader gets text, kind and date as one string. The expected date comes from the
    // same helper as in the app, which keeps the check free of the machine's locale.
    EXPECT_EQ(view.list()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Trains in the evening three times a week, Fact, ") +
                  MemoryText::dateText(QStringLiteral("2025-03-01T08:15:30.250Z")).value());

    view.list()->setFocus();
    // Deleting the middle row makes the undo check meaningful: the memory must return to index 1,
    // not merely be added at the end.
    view.list()->setCurrentIndex(view.list()->model()->index(1, 0));
    QTest::keyClick(view.list(), Qt::Key_Delete);
    EXPECT_EQ(view.list()->model()->rowCount(), 2);
    EXPECT_TRUE(view.toast()->isVisible());
    EXPECT_EQ(view.undoButton()->accessibleName(), QStringLiteral("Undo delete"));
    QTest::mouseClick(view.undoButton(), Qt::LeftButton);
    EXPECT_EQ(view.list()->model()->rowCount(), 3);
    EXPECT_EQ(view.list()->model()->index(1, 0).data(MemoriesStore::IdRole), QStringLiteral("b"));
    EXPECT_FALSE(view.toast()->isVisible());

    // F5 refreshes; a failed refresh leaves the list.
    world.answer("/api/tools/list-memories", 500, {{"error", "boom"}});
    // Drops the first load from the record; otherwise the count below would be 2 instead of 1.
    world.backend.forgetRequests();
    QTest::keyClick(view.list(), Qt::Key_F5);
    // This wait would end at once if no refresh had begun. The request count that follows is what
    // shows that F5 started one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.model().isRefreshing(); }));
    EXPECT_EQ(world.requestsTo("/api/tools/list-memories").size(), 1u);
    EXPECT_EQ(view.currentContent(), view.list());
}

TEST(MemoriesViewTest, AFailedLoadOffersRetryWhichShowsTheSpinnerFirst) {
    DayScreenWorld world;
    world.answer("/api/tools/list-memories", 500, {{"error", "boom"}});
    MemoriesView view(std::make_unique<MemoriesModel>(&world.api, &world.scheduler));
    view.resize(420, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.retryButton()->isVisible(); }));
    world.answer("/api/tools/list-memories", 200, {{"memories", QJsonArray{}}, {"total", 0}});
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    // Still before the reply: the retry button has to be gone already, and no list may be shown
    // yet.
    EXPECT_NE(view.currentContent(), view.list());
    EXPECT_FALSE(view.retryButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.emptyMessage()->isVisible(); }));
}

TEST(MemoriesViewTest, Pictures) {
    for (const QSize size : {QSize(800, 600), QSize(1280, 720)}) {
        // A fresh world for each size, so that the removal made for one picture cannot affect the
        // next.
        DayScreenWorld world;
        serveMemories(world);
        renderBoth(
            QStringLiteral("MemoriesView-list-%1").arg(size.width()), size,
            [&] {
                return new MemoriesView(
                    std::make_unique<MemoriesModel>(&world.api, &world.scheduler));
            },
            [](QWidget* widget) {
                auto* view = static_cast<MemoriesView*>(widget);
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return view->currentContent() == view->list(); }));
                // Takes out the last row, "c", so the picture shows the list just after a
                // deletion.
                view->model().remove(2);
            });
    }
    for (const bool failed : {false, true}) {
        DayScreenWorld world;
        if (failed)
            world.answer("/api/tools/list-memories", 500, {{"error", "boom"}});
        else
            world.answer("/api/tools/list-memories", 200,
                         {{"memories", QJsonArray{}}, {"total", 0}});
        renderBoth(
            QStringLiteral("MemoriesView-%1").arg(failed ? "error" : "empty"), QSize(800, 600),
            [&] {
                return new MemoriesView(
                    std::make_unique<MemoriesModel>(&world.api, &world.scheduler));
            },
            [](QWidget* widget) {
                auto* view = static_cast<MemoriesView*>(widget);
                // Leaving the spinner is the one condition that fits both passes, the error as
                // well as the empty list.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return view->model().content() != MemoriesModel::Content::spinner; }));
            });
    }
}
