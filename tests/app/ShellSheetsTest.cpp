#include "app/views/ShellSheets.h"

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "app/views/PlaceholderView.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightQuickLogSheet.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/Gate.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/SheetOverlay.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// The shell's one presenter: every sheet flag opens exactly one panel inside
// the window, over a scrim, and the panel's dismissal clears the flag.

namespace {

struct SignedInWindow {
    AppDataSandbox sandbox;
    FakeBackend backend;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<KolvaneWindow> window;

    explicit SignedInWindow(QSize size, bool signedIn = true) {
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
        services = std::make_unique<AppServices>(backend.baseUrl());
        if (signedIn) {
            services->keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                                     std::nullopt, std::nullopt, std::nullopt});
            services->onboarding().finish();
        }
        window = std::make_unique<KolvaneWindow>(*services);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        // At the size asked for: on the small test screen the window would
        // open maximised.
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        window->show();
    }
    ~SignedInWindow() {
        window.reset();
        QTest::qWait(50);
    }

    AppStore& app() const { return services->appStore(); }
    ChatShell* shell() const { return window->contentView()->shell(); }
    bool waitForShell() const {
        return waitUntil([&] {
            return shell() && window->contentView()->shellModel()->dayState().state().has_value();
        });
    }
    SheetOverlay* overlay() const { return shell() ? SheetOverlay::find(shell()) : nullptr; }
    QList<SheetPanel*> panels() const {
        SheetOverlay* layer = overlay();
        return layer ? layer->sheets() : QList<SheetPanel*>();
    }
    // Top-level dialogs besides the window: sheets must not be any.
    static int separateDialogs() {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) && top->isVisible())
                ++count;
        }
        return count;
    }
};

void saveShot(QWidget* window, const QString& name) {
    if (!Snapshot::enabled())
        return;
    window->grab().save(QDir(Snapshot::directory()).filePath(name + QStringLiteral(".png")));
}

} // namespace

TEST(ShellSheetsTest, EveryFlagOpensExactlyOnePanelInsideTheWindowThatFitsAt800x600) {
    SignedInWindow world({800, 600});
    ASSERT_TRUE(world.waitForShell());
    AppStore& app = world.app();
    const QString light = Appearance::current().themePreference();
    for (ShellSheet sheet : shellSheets()) {
        SCOPED_TRACE(shellSheetName(sheet).toStdString());
        app.setSheetOpen(sheet, true);
        ASSERT_TRUE(waitUntil([&] { return !world.panels().isEmpty(); }));
        const QList<SheetPanel*> panels = world.panels();
        ASSERT_EQ(panels.size(), 1);
        SheetPanel* panel = panels.front();
        // What the sheet loads as it opens (the notification status, say)
        // has come in and been laid out before anything is measured.
        EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
        EXPECT_EQ(panel->objectName(), shellSheetName(sheet) + QStringLiteral("Sheet"));
        EXPECT_EQ(world.shell()->sheets()->dialog(sheet), panel);
        EXPECT_FALSE(panel->isWindow());
        EXPECT_EQ(SignedInWindow::separateDialogs(), 0);
        // The app's own screen, not a stand-in.
        ASSERT_NE(panel->view(), nullptr);
        EXPECT_EQ(panel->view()->objectName(), shellSheetName(sheet));
        EXPECT_EQ(qobject_cast<PlaceholderView*>(panel->view()), nullptr);
        // The scrim covers the shell; the panel lies wholly inside it.
        EXPECT_EQ(world.overlay()->geometry(), world.shell()->rect());
        EXPECT_TRUE(world.overlay()->rect().contains(panel->geometry()))
            << qPrintable(QStringLiteral("%1,%2 %3x%4")
                              .arg(panel->x())
                              .arg(panel->y())
                              .arg(panel->width())
                              .arg(panel->height()));
        // Nothing clipped in either scheme: what does not fit scrolls inside.
        const QStringList faults =
            LayoutCheck::faultsInEitherScheme(panel, [&](const QString& scheme) {
                saveShot(
                    world.window.get(),
                    QStringLiteral("ShellSheet-%1-800x600-%2").arg(shellSheetName(sheet), scheme));
            });
        EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));
        Appearance::current().setThemePreference(light);

        // Escape closes it and clears its flag.
        QTest::keyClick(panel, Qt::Key_Escape);
        QTest::qWait(50);
        EXPECT_FALSE(app.isSheetOpen(sheet));
        EXPECT_TRUE(world.panels().isEmpty());
        EXPECT_FALSE(world.overlay()->isVisible());
    }
}

// A sheet that puts the focus in its field as it opens keeps it there, so
// a weight typed at once lands in the field, in place of today's weigh-in
// that comes in selected; the panel takes the focus itself only when its
// sheet placed none.
TEST(ShellSheetsTest, TheWeightSheetOpensWithTheFocusInItsNumber) {
    SignedInWindow world({800, 600});
    ASSERT_TRUE(world.waitForShell());
    DayStateStore& dayState = world.window->contentView()->shellModel()->dayState();
    const QString today = DayKey::fromInstant(world.services->clock().now());
    world.backend.on(
        "GET", "/api/chat/day-state",
        FakeBackend::Response::json(
            200, QStringLiteral(R"({"date":"%1","latestWeight":{"id":"w-1","weightKg":72.4,)"
                                R"("loggedAt":"%1T07:00:00Z"}})")
                     .arg(today)
                     .toStdString()));
    dayState.load(today);
    ASSERT_TRUE(waitUntil([&] { return dayState.state() && dayState.state()->latestWeight; }));
    // As on a desktop: the window has the keyboard when the sheet opens.
    QApplication::setActiveWindow(world.window.get());
    ASSERT_TRUE(waitUntil([&] { return world.window->isActiveWindow(); }));
    world.app().setSheetOpen(ShellSheet::weight, true);
    ASSERT_TRUE(waitUntil([&] { return !world.panels().isEmpty(); }));
    SheetPanel* panel = world.panels().front();
    auto* sheet = qobject_cast<WeightQuickLogSheet*>(panel->view());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(panel->focusWidget(), sheet->field());
    EXPECT_EQ(sheet->field()->selectedText(), QStringLiteral("72.4"));
    QTest::keyClicks(panel->focusWidget(), QStringLiteral("71,8"));
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("71,8"));
}

// A save that fails shows its message inside the panel, which grows to
// hold it rather than scrolling.
TEST(ShellSheetsTest, TheWeightSheetGrowsToHoldItsSaveError) {
    SignedInWindow world({1100, 760});
    ASSERT_TRUE(world.waitForShell());
    world.backend.on("POST", "/api/tools/log-weight", FakeBackend::Response::json(500, "{}"));
    world.app().setSheetOpen(ShellSheet::weight, true);
    ASSERT_TRUE(waitUntil([&] { return !world.panels().isEmpty(); }));
    SheetPanel* panel = world.panels().front();
    auto* sheet = qobject_cast<WeightQuickLogSheet*>(panel->view());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
    const int before = panel->height();
    QTest::keyClicks(sheet->field(), QStringLiteral("71,6"));
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    auto* error = sheet->findChild<QLabel*>(QStringLiteral("WeightQuickLogError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
    EXPECT_GT(panel->height(), before);
    EXPECT_EQ(panel->scrollArea()->verticalScrollBar()->maximum(), 0)
        << panel->height() << " " << sheet->height();
    // The focus is back in the number, so Return tries again.
    EXPECT_EQ(panel->focusWidget(), sheet->field());
    world.backend.on("POST", "/api/tools/log-weight",
                     FakeBackend::Response::json(200, R"({"id":"w-2"})"));
    QPointer<SheetPanel> open(panel);
    QTest::keyClick(panel->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
}

// A panel is as tall as its content up to the window: a short sheet has no
// empty lower half at any window size, a tall one fills what the window
// leaves and scrolls inside only then, and a panel follows its content as it
// grows.
TEST(ShellSheetsTest, APanelIsSizedToItsContentUpToTheWindow) {
    for (const QSize size : {QSize(800, 600), QSize(1600, 1000)}) {
        QWidget window;
        window.resize(size);
        SheetOverlay* overlay = SheetOverlay::install(&window);
        window.show();
        auto* shortView = new QWidget;
        auto* column = new QVBoxLayout(shortView);
        for (int i = 0; i < 3; ++i)
            column->addWidget(new QPushButton(QStringLiteral("Choice %1").arg(i)));
        column->addStretch(1);
        QDialog* shortSheet =
            SheetOverlay::present(shortView, &window, QStringLiteral("Short"), QSize(380, 640));
        QApplication::processEvents();
        const int wanted = shortView->sizeHint().height();
        EXPECT_EQ(shortSheet->height(), std::max(wanted, SheetOverlay::smallestSheet.height()));
        EXPECT_EQ(
            static_cast<SheetPanel*>(shortSheet)->scrollArea()->verticalScrollBar()->maximum(), 0);
        // More content: the panel grows with it, on the next turn.
        for (int i = 0; i < 4; ++i)
            column->insertWidget(0, new QPushButton(QStringLiteral("More %1").arg(i)));
        EXPECT_TRUE(waitUntil([&] { return shortSheet->height() > wanted; }));
        shortSheet->close();

        auto* tallView = new QWidget;
        tallView->setMinimumHeight(2000);
        QDialog* tall = SheetOverlay::present(tallView, &window, QStringLiteral("Tall"));
        QApplication::processEvents();
        EXPECT_EQ(tall->height(), size.height() - 2 * SheetOverlay::margin);
        EXPECT_TRUE(overlay->rect().contains(tall->geometry()));
        EXPECT_GT(static_cast<SheetPanel*>(tall)->scrollArea()->verticalScrollBar()->maximum(), 0);
        tall->close();

        // A view that scrolls a list of its own: the panel takes the list's
        // whole height where the window has room, so the list does not
        // scroll in a window that could show it.
        auto* listView = new QWidget;
        auto* listColumn = new QVBoxLayout(listView);
        auto* inner = new QScrollArea;
        inner->setWidgetResizable(true);
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        for (int i = 0; i < 16; ++i)
            rowColumn->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i)));
        inner->setWidget(rows);
        listColumn->addWidget(inner);
        QDialog* list = SheetOverlay::present(listView, &window, QStringLiteral("List"));
        QApplication::processEvents();
        const int room = size.height() - 2 * SheetOverlay::margin;
        EXPECT_TRUE(waitUntil([&] {
            return inner->verticalScrollBar()->maximum() == 0 || list->height() == room;
        })) << size.width()
            << "x" << size.height() << ": " << list->height();
        list->close();
    }
}

// A window resized while a sheet shows (to 800x600 and back to wide) keeps
// the sheet on top of the layers it lays out again, and the sheet follows
// the new size.
TEST(ShellSheetsTest, ASheetStaysOnTopWhileTheWindowIsResized) {
    SignedInWindow world({1280, 800});
    ASSERT_TRUE(world.waitForShell());
    world.app().setAccountSheetOpen(true);
    ASSERT_TRUE(waitUntil([&] { return world.panels().size() == 1; }));
    SheetPanel* panel = world.panels().front();
    for (const QSize size : {QSize(800, 600), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        world.window->resize(size);
        EXPECT_TRUE(LayoutCheck::waitUntilSettled(panel));
        EXPECT_TRUE(world.overlay()->rect().contains(panel->geometry()));
        QWidget* onTop = world.shell()->childAt(
            world.overlay()->mapTo(world.shell(), panel->geometry().center()));
        EXPECT_TRUE(onTop == panel || panel->isAncestorOf(onTop))
            << (onTop ? onTop->metaObject()->className() : "nothing");
    }
}

TEST(ShellSheetsTest, AFlagRaisedWhereNoSheetCanShowIsClearedNotLeftStanding) {
    SignedInWindow world({1100, 760});
    ASSERT_TRUE(world.waitForShell());
    AppStore& app = world.app();
    world.window->hide();
    for (ShellSheet sheet : shellSheets()) {
        SCOPED_TRACE(shellSheetName(sheet).toStdString());
        app.setSheetOpen(sheet, true);
        EXPECT_FALSE(app.isSheetOpen(sheet));
    }
    // Shown again, the shell opens nothing by itself.
    world.window->show();
    QTest::qWait(100);
    EXPECT_TRUE(world.panels().isEmpty());

    // Without a shell (the onboarding in front) a request is dropped too.
    SignedInWindow onboarding({1100, 760}, /*signedIn=*/false);
    QTest::qWait(50);
    ASSERT_EQ(onboarding.shell(), nullptr);
    for (ShellSheet sheet : shellSheets()) {
        onboarding.app().setSheetOpen(sheet, true);
        EXPECT_FALSE(onboarding.app().isSheetOpen(sheet)) << shellSheetName(sheet).toStdString();
    }
}

TEST(ShellSheetsTest, ASheetOpenedFromASheetStacksOverItAndEscapeClosesTheTopOne) {
    SignedInWindow world({800, 600});
    ASSERT_TRUE(world.waitForShell());
    world.app().setWeightSheetOpen(true);
    QTest::qWait(100);
    ASSERT_EQ(world.panels().size(), 1);
    SheetPanel* weight = world.panels().front();
    auto* card = weight->findChild<WeightMiniTrendCard*>();
    ASSERT_NE(card, nullptr);
    emit card->opened();
    QTest::qWait(50);
    const QList<SheetPanel*> panels = world.panels();
    ASSERT_EQ(panels.size(), 2);
    SheetPanel* trend = panels.back();
    EXPECT_EQ(trend->objectName(), "WeightTrendSheet");
    // At its own size, centred, over a scrim that dims the sheet below.
    EXPECT_TRUE(world.overlay()->rect().contains(trend->geometry()));
    EXPECT_LE(std::abs(trend->geometry().center().x() - weight->geometry().center().x()), 1);
    ASSERT_TRUE(world.overlay()->upperScrim()->isVisible());
    EXPECT_EQ(world.overlay()->upperScrim()->geometry(), world.overlay()->rect());
    EXPECT_EQ(SignedInWindow::separateDialogs(), 0);
    saveShot(world.window.get(), QStringLiteral("ShellSheet-WeightTrendOverWeight-800x600"));

    QTest::keyClick(trend, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(world.panels(), QList<SheetPanel*>{weight});
    EXPECT_TRUE(world.app().weightSheetOpen());
    EXPECT_FALSE(world.overlay()->upperScrim()->isVisible());
    // Closing the lower sheet takes a sheet opened from it along.
    emit card->opened();
    QTest::qWait(50);
    ASSERT_EQ(world.panels().size(), 2);
    world.app().setWeightSheetOpen(false);
    QTest::qWait(50);
    EXPECT_TRUE(world.panels().isEmpty());
}

// A sheet no flag names (a scale's weigh-in opens by itself) goes through the
// same presenter: a panel in the shell's one layer, stacked over a
// sheet that shows, never a window of its own; and a card's sheet finds that
// layer before any flag has opened one.
TEST(ShellSheetsTest, ASheetWithoutAFlagStacksInTheShellsOwnLayer) {
    SignedInWindow world({800, 600});
    ASSERT_TRUE(world.waitForShell());
    ASSERT_NE(world.overlay(), nullptr);
    world.app().setWeightSheetOpen(true);
    ASSERT_TRUE(waitUntil([&] { return world.panels().size() == 1; }));
    SheetPanel* weight = world.panels().front();
    auto* view = new QPushButton(QStringLiteral("Save"));
    QDialog* sheet = world.shell()->sheets()->present(view, QStringLiteral("WeighInSheet"));
    ASSERT_EQ(world.panels().size(), 2);
    EXPECT_EQ(world.panels().back(), sheet);
    EXPECT_TRUE(world.overlay()->upperScrim()->isVisible());
    EXPECT_EQ(SignedInWindow::separateDialogs(), 0);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return world.panels() == QList<SheetPanel*>{weight}; }));
    EXPECT_TRUE(world.app().weightSheetOpen());
}

TEST(ShellSheetsTest, ASignInCallbackLeavesTheOpenAccountSheetInPlace) {
    SignedInWindow world({1100, 760});
    ASSERT_TRUE(world.waitForShell());
    world.app().setAccountSheetOpen(true);
    QTest::qWait(100);
    ASSERT_EQ(world.panels().size(), 1);
    SheetPanel* account = world.panels().front();
    // The browser hands the callback back, and the window comes forward.
    world.window->openArguments({QStringLiteral("kolvane://oauth/google?code=abc&state=x")});
    world.window->showNormal();
    world.window->raise();
    world.window->activateWindow();
    QTest::qWait(100);
    EXPECT_TRUE(world.app().accountSheetOpen());
    ASSERT_EQ(world.panels(), QList<SheetPanel*>{account});
    EXPECT_TRUE(account->isVisible());
    EXPECT_FALSE(account->isWindow());
}

// While the weight is being saved, neither Escape nor the sheet's close
// request dismisses it; the finished save closes it.
TEST(ShellSheetsTest, ABusySheetStaysUntilItsSaveEnds) {
    SignedInWindow world({800, 600});
    Gate gate;
    world.backend.on("POST", "/api/tools/log-weight", [&gate](const FakeBackend::Request&) {
        gate.wait();
        return FakeBackend::Response::json(200, R"({"id":"w1"})");
    });
    ASSERT_TRUE(world.waitForShell());
    world.app().setWeightSheetOpen(true);
    QTest::qWait(100);
    ASSERT_EQ(world.panels().size(), 1);
    SheetPanel* panel = world.panels().front();
    auto* sheet = panel->findChild<WeightQuickLogSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->field(), QStringLiteral("80.5"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->field()->isEnabled(); }));

    QTest::keyClick(panel, Qt::Key_Escape);
    panel->reject();
    QTest::qWait(50);
    EXPECT_TRUE(world.app().weightSheetOpen());
    EXPECT_EQ(world.panels(), QList<SheetPanel*>{panel});

    gate.open();
    EXPECT_TRUE(waitUntil([&] { return !world.app().weightSheetOpen(); }));
    EXPECT_TRUE(world.panels().isEmpty());
}
