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
    openApp({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("fields@example.com")));
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(openAccountSheet());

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
