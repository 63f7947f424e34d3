// The profile area in the whole app against the stand-in backend, driven
// through its widgets: edit the profile from the account sheet, set the
// targets from the chat header, keep a memory from the chat and find it under
// "What the app remembers", then delete it and take the delete back.

#include "AppGuiFixture.h"
#include "auth/AuthCoordinator.h"
#include "chat/tools/views/MemoryConfirmCard.h"
#include "chat/tools/views/MemoryProposeCard.h"
#include "net/APIClient.h"
#include "net/MemoryEndpoints.h"
#include "profile/views/EditProfileView.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/GenderRow.h"
#include "profile/views/MemoriesView.h"
#include "profile/views/NameRow.h"
#include "ui/PulseLabel.h"

#include <QListView>

namespace {

// Drives the profile editor, the targets editor and the memory cards through real widgets, each
// test with its own signed-in account. Every step follows one pattern: act on a widget, poll until
// the next widget or state appears, then assert on the pointer that the poll stored. Widgets are
// looked up again after a change instead of being reused, since the app may replace them. The
// memory tests first wait until the chat has loaded the current date, then type a message and act
// on the card that the answer brings.
class ProfileGuiEndToEndTest : public AppGuiFixture {
protected:
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT here returns only from
    // this helper and would let the test run on without a sheet.
    void openAccountSheet() {
        QWidget* drawerButton = nullptr;
        // The assignment inside the condition both tests the lookup and keeps its result, so the
        // pointer from the last poll is the one clicked below.
        expectSoon([&] { return (drawerButton = visibleNamed(QStringLiteral("Open drawer"))); },
                   "the drawer button");
        ASSERT_NE(drawerButton, nullptr);
        QTest::mouseClick(drawerButton, Qt::LeftButton, {}, drawerButton->rect().center());
        QWidget* accountButton = nullptr;
        expectSoon([&] { return (accountButton = visibleNamed(QStringLiteral("Account"))); },
                   "the account button");
        ASSERT_NE(accountButton, nullptr);
        QTest::mouseClick(accountButton, Qt::LeftButton, {}, accountButton->rect().center());
        expectSoon([&] { return visibleAnywhere<AccountSheet>() != nullptr; }, "the account sheet");
    }

    // Returns the chat found by the last poll, or null if none was visible, so callers check it
    // before typing.
    ChatView* chatReady() {
        ChatView* chat = nullptr;
        expectSoon(
            [&] {
                chat = visibleChild<ChatView>(window);
                if (!chat)
                    return false;
                // Both conditions count: nothing is being loaded, and the store's current date is
                // among the loaded ones. The first alone would not show that this date has been
                // loaded.
                const ChatStreamingStore& store = chat->model().chat();
                return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
            },
            "the chat with today's messages");
        return chat;
    }
};

TEST_F(ProfileGuiEndToEndTest, EditTheProfileFromTheAccountSheet) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("profile@example.com")));
    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    AccountSheet* sheet = visibleAnywhere<AccountSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->editProfileButton()->isVisible());
    click(sheet->editProfileButton());

    EditProfileView* profile = nullptr;
    expectSoon(
        [&] {
            // The view can be found before its rows exist, so the wait also covers the gender row,
            // which the steps below use without a null check.
            profile = visibleAnywhere<EditProfileView>();
            return profile && profile->genderRow() && profile->genderRow()->isVisible();
        },
        "the profile with its rows");
    ASSERT_NE(profile, nullptr);

    // Rename: Return saves, and the sheet's header follows.
    QLineEdit* name = profile->nameRow()->field();
    name->setFocus();
    // Selecting everything makes the typed name replace the old one instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Grace Hopper"));
    QTest::keyClick(name, Qt::Key_Return);
    // Reads the name from the auth service, not from the field, which holds the typed text whether
    // or not it was saved.
    expectSoon([&] { return services->auth().userName() == QStringLiteral("Grace Hopper"); },
               "the new name");

    // Female, saved on the backend.
    click(profile->genderRow()->option(GenderChoice::female));
    expectSoon([&] { return !profile->genderRow()->model().busy(); }, "the gender save");
    // The end of the busy state says only that the save is over; the missing error text says that
    // it did not fail.
    EXPECT_EQ(profile->genderRow()->model().errorText(), std::nullopt);
    EXPECT_TRUE(profile->genderRow()->option(GenderChoice::female)->isChecked());
    expectSoon([&] { return profile->model().store().profile()->gender == DayGender::female; },
               "the profile's gender");
}

TEST_F(ProfileGuiEndToEndTest, SaveTargetsFromTheHeadersCalories) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("targets@example.com")));
    // Searches the header anew on each call, so the same lambda serves both before the edit and
    // after it, when the widget may be another one.
    const auto calories = [&]() -> QWidget* {
        return visibleChild<QWidget>(visibleChild<ChatHeader>(window), [](QWidget* widget) {
            return widget->objectName() == QStringLiteral("calories");
        });
    };
    QWidget* kcal = nullptr;
    expectSoon([&] { return (kcal = calories()) != nullptr; }, "the header's calories");
    ASSERT_NE(kcal, nullptr);
    auto* headline = visibleChild<QLabel>(kcal);
    ASSERT_NE(headline, nullptr);
    // The click goes to the label inside the calories widget, where a pointer would land. Qt hands
    // a mouse event that a widget ignores on to its parent.
    QTest::mouseClick(headline, Qt::LeftButton, {}, headline->rect().center());

    EditTargetsSheet* editor = nullptr;
    expectSoon([&] { return (editor = visibleAnywhere<EditTargetsSheet>()) != nullptr; },
               "the targets editor");
    ASSERT_NE(editor, nullptr);
    // Replaces the field's content: without selectAll, typing 200 into a field that holds 150
    // would mix the digits of both.
    const auto type = [&](EditTargetsModel::Field field, const QString& grams) {
        QLineEdit* edit = editor->field(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, grams);
    };
    // The three entries give 600 + 800 + 450 = 1850 kcal. The label is read straight after the
    // typing, with no wait, so the total has to follow the fields before anything is saved.
    type(EditTargetsModel::Field::protein, QStringLiteral("150"));
    type(EditTargetsModel::Field::carbs, QStringLiteral("200"));
    type(EditTargetsModel::Field::fat, QStringLiteral("50"));
    // 150 × 4 + 200 × 4 + 50 × 9
    EXPECT_EQ(editor->kcalLabel()->text(), QLocale().toString(qint64(1850)));
    click(editor->saveButton());
    expectSoon([&] { return visibleAnywhere<EditTargetsSheet>() == nullptr; },
               "the editor to close");
    expectSoon(
        [&] {
            // The expected text is a slash and the number in the default locale's format, for
            // example "/1,850" with English grouping.
            QWidget* now = calories();
            return now && visibleChild<QLabel>(now, [](QLabel* label) {
                       return label->text() == QStringLiteral("/") + QLocale().toString(1850);
                   });
        },
        "the header's target to follow");
}

TEST_F(ProfileGuiEndToEndTest, KeepAMemoryFindItThenDeleteAndUndo) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("memory@example.com")));
    ChatView* chat = chatReady();
    ASSERT_NE(chat, nullptr);
    // This wording is answered with a question and a card that proposes the memory; the message in
    // the next test is answered with a memory that is already saved.
    QTest::keyClicks(chat->field(), QStringLiteral("remember I'm vegetarian"));
    QTest::keyClick(chat->field(), Qt::Key_Return);
    waitForAnswer(chat->model().chat(), QStringLiteral("Shall I remember that?"));

    MemoryProposeCard* card = nullptr;
    // Laid out: a click lands on the button, not on an empty rectangle.
    expectSoon(
        [&] {
            card = visibleChild<MemoryProposeCard>(chat);
            return card && !card->keepButton()->rect().isEmpty();
        },
        "the memory card");
    ASSERT_NE(card, nullptr);
    click(card->keepButton());
    // Waits that also let deferred deletions run, as the app's own loop does.
    const auto settled = [&](const std::function<bool()>& condition) {
        for (int waited = 0; waited < kStepTimeoutMs; waited += 50) {
            if (condition())
                return true;
            QTest::qWait(50);
        }
        // One last look, for a change that came during the final sleep.
        return condition();
    };
    EXPECT_TRUE(settled([&] {
        // Finds the card again because the one clicked may have been replaced and deleted by now.
        auto* now = visibleChild<MemoryProposeCard>(chat);
        if (!now || now->fields().decision != MemoryChipDecision::kept)
            return false;
        // The keep reached the backend.
        const auto& records = chat->model().chat().cards().records();
        // The card's own decision is not enough: a keepMemory record must also have reached done.
        // Records of other actions may stand beside it.
        return std::any_of(records.begin(), records.end(), [](const CardActionRecord& r) {
            return r.type == QStringLiteral("keepMemory") &&
                   r.status == CardActionRecord::Status::done;
        });
    })) << "the kept memory";

    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    AccountSheet* sheet = visibleAnywhere<AccountSheet>();
    ASSERT_NE(sheet, nullptr);
    auto* memoriesRow =
        qobject_cast<QAbstractButton*>(visibleNamed(QStringLiteral("What the app remembers")));
    // Null here means either that no such widget is visible or that it is not a button.
    ASSERT_NE(memoriesRow, nullptr);
    click(memoriesRow);

    MemoriesView* memories = nullptr;
    // Gives the row whose text equals the value, or -1. It reads `memories` by reference, which is
    // still null at this point, so it may be called only once the view has been found.
    const auto rowOf = [&](const QString& value) {
        QAbstractItemModel* rows = memories->list()->model();
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, 0).data().toString() == value)
                return row;
        }
        return -1;
    };
    expectSoon(
        [&] {
            memories = visibleAnywhere<MemoriesView>();
            // The order matters: the view is checked first, then that the list is the content on
            // show, and only then are the rows searched.
            return memories && memories->currentContent() == memories->list() &&
                   rowOf(QStringLiteral("Vegetarian")) >= 0;
        },
        "the kept memory in the list");
    ASSERT_NE(memories, nullptr);
    // The count and the position are taken before the deletion, so the checks do not depend on how
    // many other memories there are.
    const int rows = memories->list()->model()->rowCount();
    const int row = rowOf(QStringLiteral("Vegetarian"));
    memories->list()->setFocus();
    // The Delete key acts on the current row, so the memory has to be made current first.
    memories->list()->setCurrentIndex(memories->list()->model()->index(row, 0));
    QTest::keyClick(memories->list(), Qt::Key_Delete);
    // Checked without a wait: the row leaves the model while the key press is handled, and undo
    // below puts it back just as directly.
    EXPECT_EQ(memories->list()->model()->rowCount(), rows - 1);
    ASSERT_TRUE(memories->toast()->isVisible());
    click(memories->undoButton());
    EXPECT_EQ(memories->list()->model()->rowCount(), rows);
    // Undo must restore the memory to its old place, not merely add it at the end.
    EXPECT_EQ(rowOf(QStringLiteral("Vegetarian")), row);
    EXPECT_FALSE(memories->toast()->isVisible());
}

TEST_F(ProfileGuiEndToEndTest, ASavedMemoryIsForgottenFromItsCard) {
    openApp();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("saved@example.com")));
    ChatView* chat = chatReady();
    ASSERT_NE(chat, nullptr);
    QTest::keyClicks(chat->field(), QStringLiteral("remember I train mornings"));
    QTest::keyClick(chat->field(), Qt::Key_Return);
    waitForAnswer(chat->model().chat(), QStringLiteral("Noted"));
    // Asks the backend itself through the app's signed-in client, so the answer does not depend on
    // what the card shows.
    const auto listed = [&] {
        const auto answer = await(services->api().request(Endpoints::listMemories()));
        QStringList values;
        // A failed request has no value to read and yields an empty list.
        if (!answer.value)
            return values;
        for (const Memory& memory : answer.value->memories)
            values.append(memory.value);
        return values;
    };
    // The memory is stored before any button is pressed; the card only offers to take it back.
    EXPECT_TRUE(listed().contains(QStringLiteral("Trains in the mornings")));

    MemoryConfirmCard* card = nullptr;
    expectSoon(
        [&] {
            card = visibleChild<MemoryConfirmCard>(chat);
            // A button that is not laid out yet has an empty rectangle, and a click on it would
            // miss.
            return card && !card->undoButton()->rect().isEmpty();
        },
        "the saved-memory card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->display().text, QStringLiteral("Trains in the mornings"));
    click(card->undoButton());
    expectSoon(
        [&] {
            auto* now = visibleChild<MemoryConfirmCard>(chat);
            return now && now->fields().isUndone;
        },
        "the undone card");
    // The card's undone mark is the app's own state, so the backend is asked again on each poll
    // until the memory is gone.
    expectSoon([&] { return !listed().contains(QStringLiteral("Trains in the mornings")); },
               "the memory forgotten");
}

} // namespace
