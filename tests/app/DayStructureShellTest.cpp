/*
 * Runs the whole app window against a fake backend, with one logged lunch and no day structure,
 * and follows the user from "My day" to the set-up sheet. Each step waits for the data it needs:
 * the shell, then the day's state, then the editor's empty-structure panel, then the drafted
 * slots. The app state's flags open both sheets and must be cleared again when they go.
 */
#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "app/views/ShellSheets.h"
#include "day/DayStateStore.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/FirstRunStarterView.h"
#include "day/views/MyDayEditorSheet.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/QtPrinters.h"
#include "ui/ModalPrimaryButtonStyle.h"

#include <QDate>
#include <QDialog>
#include <QListWidget>

#include <gtest/gtest.h>

// The shell presents the day-structure sheets the root registered: "My day"
// on its flag, and from its first-run panel the set-up sheet.

TEST(DayStructureShellTest, MyDayOpensOnItsFlagAndHandsAnEmptyStructureToTheSetUpSheet) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    // The services run on the real clock here, so the answer has to carry the real date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const std::string day =
        QStringLiteral(
            R"({"date":"%1","streak":{"current":0,"longest":0},"plan":{"entries":[)"
            R"({"id":"e1","verified":false,"mealType":"lunch","amountG":100,)"
            R"("food":{"name":"Soup","kcalPer100g":60,"proteinG":3,"carbsG":8,"fatG":2}}],)"
            R"("mealBreakdown":[],)"
            R"("totals":{}}})")
            .arg(today)
            .toStdString();
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, day));
    // An empty slot list is what makes the editor show its first-run panel.
    backend.on("POST", "/api/tools/get-day-structure",
               FakeBackend::Response::json(200, R"({"slots":[]})"));
    backend.on("POST", "/api/tools/list-training-types",
               FakeBackend::Response::json(200, R"({"types":[]})"));
    AppServices services(backend.baseUrl());
    // A stored session and finished onboarding are both needed before the window opens; otherwise
    // it would show onboarding and never a shell.
    services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                            std::nullopt, std::nullopt, std::nullopt});
    services.onboarding().finish();
    KolvaneWindow window(services);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.contentView()->shell() != nullptr; }));
    ChatShell* shell = window.contentView()->shell();
    // The set-up sheet drafts from the day's plan, so the plan has to be loaded before the sheets
    // are opened.
    ASSERT_TRUE(waitUntil(
        [&] { return window.contentView()->shellModel()->dayState().state().has_value(); }));

    services.appStore().setMyDaySheetOpen(true);
    QDialog* dialog = shell->sheets()->dialog(ShellSheet::myDay);
    ASSERT_NE(dialog, nullptr);
    auto* editor = dialog->findChild<MyDayEditorSheet*>();
    ASSERT_NE(editor, nullptr);
    // The panel appears only once the structure request has been answered.
    ASSERT_TRUE(waitUntil([&] { return editor->starter() != nullptr; }));
    EXPECT_EQ(editor->starter()->model().form().primary, QStringLiteral("Set up from my plan"));

    // One click swaps the sheets: the first flag is cleared and the second set before click()
    // returns.
    editor->starter()->primaryButton()->click();
    EXPECT_FALSE(services.appStore().myDaySheetOpen());
    ASSERT_TRUE(services.appStore().daySetupSheetOpen());
    QDialog* setup = shell->sheets()->dialog(ShellSheet::daySetup);
    ASSERT_NE(setup, nullptr);
    auto* sheet = setup->findChild<DayStructureSetupSheet*>();
    ASSERT_NE(sheet, nullptr);
    // One lunch entry in the plan gives one drafted slot, named after its meal type.
    ASSERT_TRUE(waitUntil([&] { return sheet->list()->count() == 1; }));
    EXPECT_EQ(sheet->model().draft()[0].name, QStringLiteral("Lunch"));
    setup->reject();
    EXPECT_FALSE(services.appStore().daySetupSheetOpen());
}
