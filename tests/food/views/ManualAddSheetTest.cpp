/*
 * Drives the manual food sheet the way a user would, with synthetic clicks and keys, and checks
 * the widgets, the model behind them, the requests made and the foods handed over on closing. The
 * fixture's present() builds a model, puts it in a modal dialog and keeps plain pointers to the
 * dialog, the view and the model, so it has to run before a test touches any of them. Remembered
 * foods and backend answers are prepared first, while the picker's files are set just before the
 * click that reads them. The photo library is replaced by a picker that answers at once, but
 * uploads and food parsing are asynchronous and are polled for.
 */
#include "food/views/ManualAddSheet.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ParsedFoodSearchList.h"
#include "chat/views/ChatImagePicker.h"
#include "food/FoodWorld.h"
#include "food/views/ManualAddResultList.h"
#include "support/Await.h"
#include "support/Snapshot.h"
#include "ui/CameraPicker.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseLabel.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Encoding a photo loads the JPEG plug-in next to the network's crypto
// library; LeakSanitizer's exit check then reads a stale thread-local block
// of the main thread and crashes, so it leaves thread-local storage out.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}

namespace {

// Calls done inside pickImages, so the chosen files have reached the sheet when the click returns
// and no file dialog opens. The call count tells a cancelled choice (0) from a pick whose file was
// then ignored (1).
class FixedPicker final : public ChatImagePicker {
public:
    QStringList files;
    int calls = 0;
    void pickImages(QWidget*, std::function<void(const QStringList&)> done) override {
        ++calls;
        done(files);
    }
};

// One parsed term of 40 g with a single candidate. The preselected id repeats that candidate's
// foodId, so both have to change together.
const char* oatsTerm = R"({"terms":[{"term":"oats","quantityG":40,"candidates":[
    {"foodId":"food-oats","name":"Rolled oats","kcalPer100g":379,"proteinG":13,"carbsG":68,
     "fatG":7,"source":"catalog","isMine":false}],"preselectedFoodId":"food-oats"}]})";

class ManualAddSheetTest : public ::testing::Test, public FoodWorld {
protected:
    // The window under the sheet is on screen before any test presents one, and at 900 by 700 it
    // is larger than the 480 by 640 a test gives the dialog.
    ManualAddSheetTest() {
        presenter.resize(900, 700);
        presenter.show();
    }

    // The raw model pointer is read before release() empties the unique_ptr; ownership leaves the
    // fixture with that call. Calling this again, as the closing test does for each round,
    // overwrites all three pointers.
    QDialog* present() {
        auto sheet = makeSheet();
        model = sheet.get();
        dialog = ManualAddSheet::present(sheet.release(), &picker, &presenter);
        view = dialog->findChild<ManualAddSheet*>();
        return dialog;
    }

    QWidget presenter;
    FixedPicker picker;
    // Null until present() has run. The fixture never deletes what these point to, so they must
    // not be used once the dialog is gone.
    ManualAddSheetModel* model = nullptr;
    QDialog* dialog = nullptr;
    ManualAddSheet* view = nullptr;
};

// Selects "b" before "a", so a hand-over sorted by id or name would come out as a, b and fail.
// Exactly one hand-over is expected for each way of closing, neither none nor a second one from
// the dialog's teardown.
TEST_F(ManualAddSheetTest, EveryWayOfClosingHandsOverOnceInSelectionOrder) {
    // Each entry gets both the dialog and the view and uses the one it needs; the name only labels
    // a failure.
    const QList<std::pair<const char*, std::function<void(QDialog*, ManualAddSheet*)>>> ways = {
        {"add button",
         [](QDialog*, ManualAddSheet* v) { QTest::mouseClick(v->addButton(), Qt::LeftButton); }},
        {"close control",
         [](QDialog* d, ManualAddSheet*) {
             // The cast is unchecked: the scaffold's trailing item has to be a button for this
             // entry to work.
             auto* scaffold = d->findChild<ModalScaffold*>();
             QTest::mouseClick(static_cast<QAbstractButton*>(scaffold->trailingItem()),
                               Qt::LeftButton);
         }},
        {"escape", [](QDialog* d, ManualAddSheet*) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"window close", [](QDialog* d, ManualAddSheet*) { d->close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        // The list of hand-overs outlives a round, and each round expects a size of 1.
        handedOver.clear();
        present();
        // A QPointer turns null when its object is destroyed, which tells a deleted dialog from
        // one that is merely hidden.
        QPointer<QDialog> shown = dialog;
        model->toggleSelection(QStringLiteral("b"), QStringLiteral("Bread"));
        model->toggleSelection(QStringLiteral("a"), QStringLiteral("Apple"));
        EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add 2 foods"));
        close(dialog, view);
        QCoreApplication::processEvents();
        ASSERT_EQ(handedOver.size(), 1);
        ASSERT_EQ(handedOver[0].size(), 2);
        EXPECT_EQ(handedOver[0][0].foodId, QStringLiteral("b"));
        EXPECT_EQ(handedOver[0][1].foodId, QStringLiteral("a"));
        // processEvents() does not carry out deleteLater() here, so the deferred deletes are
        // delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
    }
}

// A long selection: the add button stays in view under the list, and Return
// typed in a gram box presses it, handing the foods over with their grams.
TEST_F(ManualAddSheetTest, WithALongSelectionTheAddButtonShowsAndReturnInAGramBoxAdds) {
    // The filters sit on the whole application because Return arrives at the gram box, not at the
    // button it should press. Qt asks the filter installed last first, so the keyboard policy sees
    // a key before the focus rings do.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    present();
    dialog->resize(480, 640);
    // Selects f0 to f11 in that order, so f0, whose grams are typed below, is the first food
    // handed over.
    for (int i = 0; i < 12; ++i)
        model->toggleSelection(QStringLiteral("f%1").arg(i), QStringLiteral("Food %1").arg(i));
    // Focus needs an active window, so the test stops here if the dialog does not become active.
    // The short wait after it lets the twelve new rows be laid out.
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::qWait(50);
    CardButton* add = view->addButton();
    ASSERT_TRUE(add->isVisible());
    // isVisible() stays true for a widget that is scrolled or clipped away. visibleRegion() is cut
    // by the parents, so having the button's centre in it shows that it can be seen.
    EXPECT_TRUE(add->visibleRegion().contains(add->rect().center()))
        << "the add button is out of view";

    auto* list = view->findChild<ManualAddResultList*>();
    ASSERT_NE(list, nullptr);
    QLineEdit* grams = list->amountField(QStringLiteral("f0"));
    ASSERT_NE(grams, nullptr);
    QTest::mouseClick(grams, Qt::LeftButton);
    // Sets focus explicitly after the click, with the reason a real click would give, so Return
    // does not depend on how the synthetic click moved focus.
    grams->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(grams, QStringLiteral("150"));
    QTest::keyClick(grams, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(handedOver.size(), 1);
    ASSERT_EQ(handedOver[0].size(), 12);
    EXPECT_EQ(handedOver[0][0].amountG, std::optional<double>(150.0));
    // Both filters live on this test's stack, so they leave the application before the function
    // ends.
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// The count of rows made is the measure here: three remembered foods make three rows, and the
// count is still 3 after "oa" and "oat", so filtering hides and shows rows instead of building new
// ones.
TEST_F(ManualAddSheetTest, TypingFiltersTheRememberedFoodsAndKeepsTheirRows) {
    remember({{"f1", "Rolled oats"}, {"f2", "Oat milk"}, {"f3", "Banana"}});
    present();
    ManualAddResultList* list = view->resultList();
    EXPECT_EQ(list->sectionTitles(), QStringList{QStringLiteral("RECENT")});
    const int made = list->rowsMade();
    EXPECT_EQ(made, 3);

    // Matches "Rolled oats" and "Oat milk" whatever the case, but not "Banana". A query also swaps
    // the RECENT heading for YOUR FOODS.
    QTest::keyClicks(view->searchField(), QStringLiteral("oa"));
    EXPECT_EQ(list->sectionTitles(), QStringList{QStringLiteral("YOUR FOODS")});
    EXPECT_TRUE(list->addRow(QStringLiteral("f1")));
    ASSERT_TRUE(list->addRow(QStringLiteral("f3")));
    // The row still exists and is only hidden. isVisibleTo() looks no further up than the list, so
    // the state of the windows above does not matter.
    EXPECT_FALSE(list->addRow(QStringLiteral("f3"))->isVisibleTo(list));
    EXPECT_EQ(list->closingText(), QStringLiteral("Searching your history"));
    QTest::keyClicks(view->searchField(), QStringLiteral("t"));
    EXPECT_EQ(list->rowsMade(), made); // the oats rows were kept

    // Selecting moves the food up, empties the query and keeps the field's focus.
    QTest::mouseClick(list->addRow(QStringLiteral("f2")), Qt::LeftButton);
    EXPECT_EQ(view->searchField()->text(), QString());
    EXPECT_EQ(list->sectionTitles(),
              (QStringList{QStringLiteral("SELECTED"), QStringLiteral("RECENT")}));
    ASSERT_TRUE(list->amountField(QStringLiteral("f2")));
    // With one food the button carries no number; with two it reads "Add 2 foods".
    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add food"));
    EXPECT_TRUE(view->addButton()->isVisible());

    // The gram field keeps only what the model kept.
    QLineEdit* grams = list->amountField(QStringLiteral("f2"));
    // The letters are dropped and the amount ends at four digits: 1, 2, 3 and 4 are kept, and the
    // 5 is refused. Field and model must agree on the result.
    QTest::keyClicks(grams, QStringLiteral("12ab3c45"));
    EXPECT_EQ(grams->text(), QStringLiteral("1234"));
    EXPECT_EQ(model->selected().first().amount, QStringLiteral("1234"));
}

TEST_F(ManualAddSheetTest, AISearchShowsTheParsedListInPlaceOfTheResults) {
    backend.on("POST", "/api/tools/parse-food-search", FakeBackend::Response::json(200, oatsTerm));
    present();
    // With neither text nor a photo there is nothing to search for, so the button starts disabled.
    EXPECT_FALSE(view->aiSearchButton()->isEnabled());
    QTest::keyClicks(view->searchField(), QStringLiteral("40g oats"));
    EXPECT_TRUE(view->aiSearchButton()->isEnabled());
    QTest::mouseClick(view->aiSearchButton(), Qt::LeftButton);
    // The parsed list is null until the backend's answer has been handled, so it is polled for.
    ASSERT_TRUE(waitUntil([&] { return view->parsedList() != nullptr; }));
    EXPECT_FALSE(view->resultList()->isVisibleTo(view));
    EXPECT_FALSE(view->addButton()->isVisibleTo(view));

    // Rendering is only required to give an image in each colour scheme; its content is not
    // compared here.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        EXPECT_FALSE(Snapshot::render(dialog->findChild<ModalScaffold*>(), {480, 640}, scheme,
                                      "ManualAddSheet-parsed")
                         .isNull());
    dialog->reject();
}

// Runs the choices one after another on the same sheet. Each step relies on the one before having
// left no photo attached, which is why the photo is removed before the camera is tried.
TEST_F(ManualAddSheetTest, ThePhotoChooserOffersCameraLibraryAndCancel) {
    backend.on("POST", "/api/uploads/image",
               FakeBackend::Response::json(200, R"({"key":"img-1"})"));
    present();
    const QString notImage = sandbox.path(QStringLiteral("notes.txt"));
    {
        // The inner block closes the file, so its text is on disk before the picker hands out the
        // path.
        QFile file(notImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    const QString photo = sandbox.path(QStringLiteral("photo.png"));
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(photo));

    // Opens the chooser afresh, checks its title and labels, then clicks the button with the given
    // label. A failed ASSERT leaves only this lambda, and the test goes on after it.
    const auto choose = [&](const QString& button) {
        QTest::mouseClick(view->photoButton(), Qt::LeftButton);
        MessageSheet* box = view->sourceChooser();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title(), QStringLiteral("Add a photo"));
        QStringList labels;
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            labels.append(b->text());
            if (b->text() == button)
                chosen = b;
        }
        // Sorted because only the set of buttons matters here, not their order.
        labels.sort();
        EXPECT_EQ(labels,
                  (QStringList{QStringLiteral("Cancel"), QStringLiteral("Choose from Library"),
                               QStringLiteral("Take Photo")}));
        ASSERT_TRUE(chosen);
        chosen->click();
        QCoreApplication::processEvents();
    };

    choose(QStringLiteral("Cancel"));
    EXPECT_EQ(picker.calls, 0);
    EXPECT_FALSE(dialog->findChild<CameraPicker*>());

    // A file that is not an image: nothing happens, nothing is said.
    picker.files = {notImage};
    choose(QStringLiteral("Choose from Library"));
    EXPECT_EQ(picker.calls, 1);
    EXPECT_FALSE(model->errorText());
    EXPECT_TRUE(requestsTo("/api/uploads/image").empty());

    picker.files = {photo};
    choose(QStringLiteral("Choose from Library"));
    // The key comes with the upload's answer, after the pick itself has returned.
    ASSERT_TRUE(waitUntil([&] { return model->imageKey().has_value(); }));
    EXPECT_TRUE(view->thumbnail()->isVisibleTo(view));
    // The search field is still empty, so the photo alone is enough to enable the AI search.
    EXPECT_TRUE(view->aiSearchButton()->isEnabled());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        EXPECT_FALSE(
            Snapshot::render(view->thumbnail(), {40, 40}, scheme, "ManualAddSheet-thumbnail")
                .isNull());
    QTest::mouseClick(view->removePhotoButton(), Qt::LeftButton);
    EXPECT_FALSE(model->imageKey());
    EXPECT_FALSE(view->thumbnail()->isVisibleTo(view));

    // The camera: none here, so it says so; Cancel closes it and attaches nothing.
    choose(QStringLiteral("Take Photo"));
    auto* camera = dialog->findChild<CameraPicker*>();
    ASSERT_TRUE(camera);
    camera->reject();
    EXPECT_FALSE(model->imageKey());
    dialog->reject();
}

TEST_F(ManualAddSheetTest, Snapshots) {
    remember({{"f1", "Rolled oats"}, {"f2", "Oat milk"}, {"f3", "Greek yoghurt, full fat, plain"}});
    present();
    model->toggleSelection(QStringLiteral("f3"), QStringLiteral("Greek yoghurt, full fat, plain"));
    // Set after the selection, because the amount belongs to a food that is already selected.
    model->setAmount(QStringLiteral("f3"), QStringLiteral("150"));
    auto* sheet = dialog->findChild<ModalScaffold*>();
    ASSERT_NE(sheet, nullptr);
    // The remembered foods, the chosen one with its amount.
    const QStringList foods{QStringLiteral("Rolled oats"), QStringLiteral("Oat milk"),
                            QStringLiteral("Greek yoghurt, full fat, plain"),
                            QStringLiteral("150")};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A narrow and a wide size in each scheme; the same texts must show in both layouts.
        expectShows(Snapshot::render(sheet, {480, 640}, scheme, "ManualAddSheet-list"), sheet,
                    foods, "ManualAddSheet-list");
        expectShows(Snapshot::render(sheet, {800, 600}, scheme, "ManualAddSheet-list-wide"), sheet,
                    foods, "ManualAddSheet-list-wide");
    }
    // A null image handed straight to the model raises the error, whereas an unreadable file from
    // the picker is passed over in silence.
    await(model->attachPhoto(QImage())); // cannot be used: the error line
    ASSERT_TRUE(model->errorText());
    EXPECT_EQ(view->errorLabel()->text(), ManualAddSheetModel::couldNotUsePhoto);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        expectShows(Snapshot::render(sheet, {480, 640}, scheme, "ManualAddSheet-error"), sheet,
                    {ManualAddSheetModel::couldNotUsePhoto}, "ManualAddSheet-error");
    dialog->reject();
}

} // namespace
