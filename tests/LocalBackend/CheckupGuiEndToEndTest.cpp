// The checkup field editor in the whole app against the stand-in backend:
// opened from the account sheet, a slot changed and saved, and the sheet back
// on its own page once the backend took the fields.

#include "AppGuiFixture.h"
#include "health/views/CheckupFieldConfigView.h"
#include "ui/QuickLogChip.h"

#include <QListWidget>

namespace {

using CheckupGuiEndToEndTest = AppGuiFixture;

TEST_F(CheckupGuiEndToEndTest, EditTheCheckupFieldsFromTheAccountSheet) {
    services = std::make_unique<AppServices>(backend.origin());
    ownedWindow = std::make_unique<KolvaneWindow>(*services);
    window = ownedWindow.get();
    window->resize(1400, 900);
    window->show();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("fields@example.com")));
    ASSERT_FALSE(HasFailure());

    QWidget* drawerButton = nullptr;
    expectSoon([&] { return (drawerButton = visibleNamed(QStringLiteral("Open drawer"))); },
               "the drawer button");
    ASSERT_NE(drawerButton, nullptr);
    QTest::mouseClick(drawerButton, Qt::LeftButton, {}, drawerButton->rect().center());
    QWidget* accountButton = nullptr;
    expectSoon([&] { return (accountButton = visibleNamed(QStringLiteral("Account"))); },
               "the account button");
    ASSERT_NE(accountButton, nullptr);
    QTest::mouseClick(accountButton, Qt::LeftButton, {}, accountButton->rect().center());

    AccountSheet* sheet = nullptr;
    QAbstractButton* fieldsRow = nullptr;
    expectSoon(
        [&] {
            sheet = visibleAnywhere<AccountSheet>();
            fieldsRow = sheet ? sheet->shortcut(QStringLiteral("Checkup fields")) : nullptr;
            return fieldsRow && fieldsRow->isVisible();
        },
        "the Checkup fields row");
    ASSERT_NE(fieldsRow, nullptr);
    click(fieldsRow);

    CheckupFieldConfigView* editor = nullptr;
    expectSoon(
        [&] {
            editor = qobject_cast<CheckupFieldConfigView*>(sheet->pushedScreen());
            return editor && editor->list()->count() > 0;
        },
        "the day's checkup fields");
    ASSERT_NE(editor, nullptr);
    QWidget* first = editor->list()->itemWidget(editor->list()->item(0));
    ASSERT_NE(first, nullptr);
    const auto chips = first->findChildren<QuickLogChip*>();
    ASSERT_EQ(chips.size(), 3);
    // The chip that is not chosen yet: "Both" unless the field already is.
    QuickLogChip* other = chips[2]->fields().isSelected ? chips[0] : chips[2];
    click(other);
    expectSoon([&] { return editor->saveButton()->isEnabled(); }, "Save fields to turn on");
    click(editor->saveButton());
    expectSoon([&] { return sheet->pushedScreen() == nullptr; }, "the sheet's own page again");
    EXPECT_TRUE(visibleAnywhere<AccountSheet>() != nullptr);
}

} // namespace
