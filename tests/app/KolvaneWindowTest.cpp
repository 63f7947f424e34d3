#include "app/views/KolvaneWindow.h"

#include "app/AppServices.h"
#include "app/ChatShellModel.h"
#include "app/ContentModel.h"
#include "app/UpdateChecker.h"
#include "app/state/AppStore.h"
#include "app/views/ChatShell.h"
#include "app/views/ContentView.h"
#include "auth/AuthCoordinator.h"
#include "auth/views/SignInView.h"
#include "cache/LocalDayStateCache.h"
#include "chat/ChatCardActions.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/CardProposals.h"
#include "day/CoachMarkStore.h"
#include "day/DayKey.h"
#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "day/views/DayBodyView.h"
#include "health/views/WeightTrendChart.h"
#include "net/KeychainStore.h"
#include "net/SessionPayload.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/views/OnboardingRootView.h"
#include "onboarding/views/WelcomeView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "scale/ScaleBLEManager.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleScreens.h"
#include "scale/ScaleSyncCoordinator.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"
#include "ui/Appearance.h"
#include "voice/AudioInput.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A user signed in on this machine, the stored session the start reads.
void storeSession(AppServices& services) {
    services.keychain().save(SessionPayload{QStringLiteral("tok"), QStringLiteral("u1"),
                                            std::nullopt, std::nullopt, std::nullopt});
}

struct CountingChecker final : UpdateChecker {
    int starts = 0;
    int checks = 0;
    Notifier notify;
    void start() override { ++starts; }
    void checkForUpdates() override { ++checks; }
    void setNotifier(Notifier n) override { notify = std::move(n); }
};

// Top-level dialogs besides the window: a message must not be one.
int separateDialogs() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        count += qobject_cast<QDialog*>(top) && top->isVisible() ? 1 : 0;
    return count;
}

// What a check for updates found, and the about text, show as panels inside
// the window over its scrim, on the funnel as over the signed-in shell; and
// the menu bar takes the scheme the app shows.
TEST(KolvaneWindowTest, MessagesArePanelsInTheWindowAndTheMenuBarFollowsTheScheme) {
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "shell" : "funnel");
        AppDataSandbox sandbox;
        FakeBackend backend;
        backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
        AppServices services(backend.baseUrl());
        if (signedIn) {
            storeSession(services);
            services.onboarding().finish();
        }
        auto checker = std::make_unique<CountingChecker>();
        CountingChecker* counting = checker.get();
        services.setUpdateChecker(std::move(checker));
        KolvaneWindow window(services);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(800, 600);
        window.show();
        if (signedIn)
            ASSERT_TRUE(waitUntil([&] {
                return window.contentView()->shell() && window.contentView()->shell()->isVisible();
            }));
        else
            ASSERT_TRUE(waitUntil([&] {
                return window.contentModel().content() == ContentModel::Content::onboarding;
            }));
        window.checkForUpdatesAction()->trigger();
        ASSERT_TRUE(counting->notify);
        counting->notify(QStringLiteral("You're up to date: Kolvane 1.0 is the newest version."));
        QDialog* sheet = window.messageSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->isWindow());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(window.rect().contains(sheet->mapTo(&window, sheet->rect().bottomRight())));
        EXPECT_EQ(separateDialogs(), 0);
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return window.messageSheet() == nullptr; }));

        window.aboutAction()->trigger();
        ASSERT_NE(window.messageSheet(), nullptr);
        EXPECT_FALSE(window.messageSheet()->isWindow());
        EXPECT_EQ(separateDialogs(), 0);
        QTest::keyClick(window.messageSheet(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return window.messageSheet() == nullptr; }));
    }
}

TEST(KolvaneWindowTest, TheMenuBarTakesTheSchemeTheAppShows) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services(backend.baseUrl());
    KolvaneWindow window(services);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    const QString before = Appearance::current().themePreference();
    const auto lightness = [&] {
        return window.menuBar()->palette().color(QPalette::Window).lightness();
    };
    const auto drawn = [&] {
        QCoreApplication::processEvents();
        const QImage strip = window.menuBar()->grab().toImage();
        return strip.pixelColor(strip.width() - 4, strip.height() / 2).lightness();
    };
    Appearance::current().setThemePreference(QStringLiteral("dark"));
    EXPECT_LT(lightness(), 100);
    EXPECT_LT(drawn(), 100);
    EXPECT_LT(
        window.menuBar()->actions().first()->menu()->palette().color(QPalette::Window).lightness(),
        100);
    Appearance::current().setThemePreference(QStringLiteral("light"));
    EXPECT_GT(lightness(), 150);
    EXPECT_GT(drawn(), 150);
    Appearance::current().setThemePreference(QStringLiteral("dark"));
    EXPECT_LT(drawn(), 100);
    Appearance::current().setThemePreference(before);
}

TEST(KolvaneWindowTest, CheckForUpdatesFollowsAboutAndReachesTheInstalledLoader) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services(backend.baseUrl());
    KolvaneWindow window(services);

    const QList<QAction*> actions = window.menuBar()->actions().first()->menu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[0], window.aboutAction());
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("Check for Updates\u2026"));

    // Before a loader is installed the command only logs.
    LogCapture logs;
    window.checkForUpdatesAction()->trigger();
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.Updater")),
              QStringList{QString::fromUtf8("checkForUpdates ignored \u2014 updater not started")});

    auto checker = std::make_unique<CountingChecker>();
    CountingChecker* counting = checker.get();
    services.setUpdateChecker(std::move(checker));
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // A start-up task that waits for the window's first frame.
    EXPECT_TRUE(waitUntil([&] { return counting->starts == 1; }));
    window.checkForUpdatesAction()->trigger();
    EXPECT_EQ(counting->checks, 1);

    // With no stored session the window settles on the funnel's welcome.
    ASSERT_TRUE(waitUntil(
        [&] { return window.contentModel().content() == ContentModel::Content::onboarding; }));
    auto* funnel = qobject_cast<OnboardingRootView*>(window.contentView()->currentContent());
    ASSERT_NE(funnel, nullptr);
    EXPECT_NE(qobject_cast<WelcomeView*>(funnel->currentScreen()), nullptr);
}

TEST(KolvaneWindowTest, SignOutRemovesTheShellAndTheNextSignInGetsNewStores) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    FakeBackend::Response signedIn =
        FakeBackend::Response::json(200, R"({"user":{"id":"u1","email":"a@b.c"}})");
    signedIn.headers.emplace_back("set-auth-token", "tok-2");
    backend.on("POST", "/api/auth/native-verify-magic-link", signedIn);
    AppServices services(backend.baseUrl());
    storeSession(services);
    services.onboarding().finish();
    KolvaneWindow window(services);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.contentView()->shell() != nullptr; }));
    QPointer<ChatShell> firstShell = window.contentView()->shell();
    QPointer<DayStateStore> firstStore = &window.contentView()->shellModel()->dayState();
    services.appStore().setAccountSheetOpen(true);
    QApplication::processEvents();

    // Signing out with the account sheet open: the funnel starts over.
    await(services.auth().signOut());
    EXPECT_EQ(window.contentModel().content(), ContentModel::Content::onboarding);
    ASSERT_TRUE(waitUntil([&] { return firstShell.isNull(); }));
    EXPECT_EQ(window.contentView()->shellModel(), nullptr);
    EXPECT_EQ(services.onboarding().step(), OnboardingStep::welcome);

    // The user asks for a sign-in link and opens it.
    backend.on("POST", "/api/auth/native-send-magic-link", FakeBackend::Response::json(200, "{}"));
    await(services.auth().sendMagicLink(QStringLiteral("a@b.c")));
    window.openArguments({QStringLiteral("kolvane://magic-link?token=t2")});
    ASSERT_TRUE(waitUntil([&] { return services.auth().state().is(AuthState::Case::signedIn); }));
    // Signed in on the welcome: the funnel goes on until it is finished.
    EXPECT_EQ(window.contentView()->shell(), nullptr);
    services.onboarding().finish();
    ASSERT_TRUE(waitUntil([&] { return window.contentView()->shell() != nullptr; }));
    // A new sign-in starts with the account sheet closed and its own stores.
    EXPECT_FALSE(services.appStore().accountSheetOpen());
    // (The old store is gone, so a new one may take its address: compare by
    // life, not by pointer.)
    EXPECT_TRUE(firstStore.isNull());
    EXPECT_NE(window.contentView()->shellModel(), nullptr);
}

// Calls `onPaint` at each paint of the widget it watches.
struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint)
            onPaint();
        return false;
    }
};

// A signed-in start: the stored session is read before the window's first
// frame, which is the splash alone (nothing else is built before it); the
// shell follows, with the cached day built by its first paint.
TEST(KolvaneWindowTest, TheFirstFrameIsTheSplashAndTheCachedDayFollowsIt) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    storeSession(services);
    services.onboarding().finish();
    DayState day;
    day.date = DayKey::fromInstant(services.clock().now());
    day.targets = DayMacros{2200, 140.0, 250.0, 70.0};
    services.dayStateCache().upsertDayState(day, *day.date);

    KolvaneWindow window(services);
    PaintWatch watch;
    int frames = 0;
    bool splashAlone = false;
    bool signedInByThen = false;
    watch.onPaint = [&] {
        if (frames++ > 0)
            return;
        splashAlone = window.contentView()->currentContent()->objectName() == u"Splash" &&
                      window.contentView()->shell() == nullptr;
        signedInByThen = services.auth().state().is(AuthState::Case::signedIn);
    };
    window.installEventFilter(&watch);
    bool dayShown = false;
    QObject::connect(window.contentView(), &ContentView::contentPainted, &window,
                     [&](ContentModel::Content content) {
                         auto* body = window.findChild<DayBodyView*>();
                         dayShown =
                             content == ContentModel::Content::shell && body && body->showsDay();
                     });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return dayShown; }));
    EXPECT_TRUE(splashAlone);
    EXPECT_TRUE(signedInByThen);
}

// The app's own start: the window shows the splash from the user defaults
// and the appearance alone and takes its services after that frame. It then
// reads the stored session at once and builds the cached day before the fade
// that reveals it starts; the rest of the start-up work waits for the day's
// first paint, and a link handed over before the services existed reaches
// them.
TEST(KolvaneWindowTest, AWindowShownBeforeItsServicesRevealsTheBuiltDayWithTheFade) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    {
        AppServices seed(backend.baseUrl());
        storeSession(seed);
        seed.onboarding().finish();
        DayState day;
        day.date = DayKey::fromInstant(seed.clock().now());
        day.targets = DayMacros{2200, 140.0, 250.0, 70.0};
        seed.dayStateCache().upsertDayState(day, *day.date);
    }
    AppServices::Seams seams;
    seams.defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
    seams.appearance = std::make_unique<Appearance>();
    std::unique_ptr<AppServices> services; // outlives the window, as in the app
    KolvaneWindow window(*seams.defaults, *seams.appearance);
    bool firstFrame = false;
    QObject::connect(&window, &KolvaneWindow::firstFramePainted, [&] { firstFrame = true; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return firstFrame; }));
    EXPECT_FALSE(window.isAttached());
    // The splash alone: the menu bar comes with the root view.
    EXPECT_EQ(window.centralWidget()->objectName(), u"Splash");
    EXPECT_EQ(window.findChild<QMenuBar*>(), nullptr);
    LogCapture logs;
    window.openArguments({QStringLiteral("kolvane://magic-link?token=t2")});

    services = std::make_unique<AppServices>(backend.baseUrl(), std::move(seams));
    auto checker = std::make_unique<CountingChecker>();
    CountingChecker* counting = checker.get();
    services->setUpdateChecker(std::move(checker));
    window.attach(*services);
    ASSERT_NE(window.contentView()->shell(), nullptr);
    auto* body = window.findChild<DayBodyView*>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->showsDay());
    auto* fade = window.contentView()->findChild<QWidget*>(QStringLiteral("ContentFade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->isVisible());
    EXPECT_EQ(fade->geometry(), window.contentView()->rect());
    EXPECT_EQ(counting->starts, 0);
    EXPECT_NE(window.findChild<QMenuBar*>(), nullptr);
    // The link met the signed-in user's coordinator, which turned it down.
    EXPECT_TRUE(
        logs.texts(QStringLiteral("com.kolvane.app.Auth"))
            .contains(QString::fromUtf8("verifyMagicLink ignored \u2014 a user is signed in")));

    bool painted = false;
    bool revealed = false;
    QObject::connect(window.contentView(), &ContentView::contentPainted, &window,
                     [&] { painted = true; });
    QObject::connect(window.contentView(), &ContentView::contentRevealed, &window,
                     [&] { revealed = true; });
    ASSERT_TRUE(waitUntil([&] { return painted; }));
    EXPECT_TRUE(waitUntil([&] { return counting->starts == 1; }));
    EXPECT_TRUE(waitUntil([&] { return revealed; }));
}

// The routes asked since the backend last forgot, as "METHOD /path".
QStringList routesAsked(const FakeBackend& backend) {
    QStringList routes;
    for (const FakeBackend::Request& request : backend.requests())
        routes.append(QString::fromStdString(request.method + " " + request.path));
    return routes;
}

const QString dayFetch = QStringLiteral("GET /api/chat/day-state");

// A signed-in window on `backend` with its shell shown and its first day
// fetched; the backend then forgets what it was asked.
void showSignedInShell(AppServices& services, KolvaneWindow& window, FakeBackend& backend) {
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    storeSession(services);
    services.onboarding().finish();
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.contentView()->shellModel() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] {
        return routesAsked(backend).contains(dayFetch) &&
               !window.contentView()->shellModel()->dayState().isRefreshing();
    }));
    QTest::qWait(100);
    backend.forgetRequests();
}

// Waits for `route`, then a while for anything that follows it.
void settleAfter(const FakeBackend& backend, const QString& route) {
    ASSERT_TRUE(waitUntil([&] { return routesAsked(backend).contains(route); }));
    QTest::qWait(300);
}

// "Save plan" reloads the shown day once, from the save's own report of a
// change of history, not a second time through the shell.
TEST(KolvaneWindowTest, ASavedPlanFetchesTheDayOnceAfterTheSave) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    AppServices services(backend.baseUrl());
    KolvaneWindow window(services);
    ASSERT_NO_FATAL_FAILURE(showSignedInShell(services, window, backend));
    backend.on("POST", "/api/tools/commit-meal-plan",
               FakeBackend::Response::json(200, R"({"planId":"p1","entryIds":["e1"]})"));

    ProposeMealPlanOutput plan;
    ProposeMealPlanOutput::Meal meal;
    meal.mealType = QStringLiteral("lunch");
    meal.foodId = QStringLiteral("f1");
    meal.amountG = 120;
    plan.meals = {meal};
    window.contentView()->shellModel()->chat().cards().commitPlan(QStringLiteral("plan1"), plan);
    ASSERT_NO_FATAL_FAILURE(settleAfter(backend, dayFetch));
    const QStringList routes = routesAsked(backend);
    EXPECT_EQ(routes.count(dayFetch), 1) << routes.join(", ").toStdString();
    EXPECT_LT(routes.indexOf(QStringLiteral("POST /api/tools/commit-meal-plan")),
              routes.indexOf(dayFetch));
}

// A card whose route reports no change of history (adding a food) reaches
// the day store through the link the root made, with no shell in between.
TEST(KolvaneWindowTest, ACardActionRefreshesTheShellsDayWithoutTheShell) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    backend.on("POST", "/api/tools/confirm-food-add",
               FakeBackend::Response::json(200, R"({"id":"food9","created":true})"));
    AppServices services(backend.baseUrl());
    storeSession(services);
    ShellStores stores = services.makeShellStores();
    const QString today = services.appStore().currentDate();
    stores.dayState->load(today);
    ASSERT_TRUE(waitUntil([&] { return !stores.dayState->isRefreshing(); }));
    backend.forgetRequests();

    ProposeFoodAddOutput food;
    food.name = QStringLiteral("Oat bar");
    food.calories = 180;
    stores.chat->cards().confirmFoodAdd(QStringLiteral("food1"), food, false);
    ASSERT_NO_FATAL_FAILURE(settleAfter(backend, dayFetch));
    const QStringList routes = routesAsked(backend);
    EXPECT_EQ(routes.count(dayFetch), 1) << routes.join(", ").toStdString();
    EXPECT_LT(routes.indexOf(QStringLiteral("POST /api/tools/confirm-food-add")),
              routes.indexOf(dayFetch));
}

// A weigh-in from a bound scale: the day is fetched once, after the upload
// (nothing in the day changes before the weight reaches the backend).
TEST(KolvaneWindowTest, AWeighInFetchesTheDayOnceAfterItsUpload) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on("POST", "/api/tools/log-weight",
               FakeBackend::Response::json(200, R"({"id":"w1","weightKg":80})"));
    AppServices::Seams seams;
    seams.scaleRadio = QStringLiteral("simulated");
    AppServices services(backend.baseUrl(), std::move(seams));
    KolvaneWindow window(services);
    ASSERT_NO_FATAL_FAILURE(showSignedInShell(services, window, backend));

    ScaleSyncCoordinator& coordinator = services.scaleScreens().coordinator();
    const QUuid peripheral = QUuid::createUuid();
    services.scaleScreens().bindings().bind(QStringLiteral("scale-1"), peripheral);
    ScaleBLEManager::ScaleReadingEvent reading;
    reading.reading.weightKg = 80;
    reading.reading.isStabilized = true;
    reading.reading.takenAt = services.clock().now();
    reading.peripheralID = peripheral;
    coordinator.handleReading(reading);
    coordinator.saveActiveWeighIn();
    ASSERT_EQ(coordinator.lastLoggedKg(), 80.0);
    ASSERT_NO_FATAL_FAILURE(settleAfter(backend, dayFetch));
    const QStringList routes = routesAsked(backend);
    EXPECT_EQ(routes.count(dayFetch), 1) << routes.join(", ").toStdString();
    EXPECT_LT(routes.indexOf(QStringLiteral("POST /api/tools/log-weight")),
              routes.indexOf(dayFetch));
}

// Whether a file whose path contains `part` is mapped into this process.
bool mapped(const QByteArray& part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// Qt Multimedia and the sound libraries it brings, and Qt Charts, stay out of
// a signed-in start, up to the start-up work that waits for the first screen
// and the window coming to the front again; the first question to the
// microphone loads the first through the media plug-in, the first chart the
// second through the charts plug-in.
TEST(KolvaneWindowTest, TheShellsStartLoadsNoQtMultimediaOrQtChartsUntilTheirFirstUse) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    backend.on("GET", "/api/chat/day-state", FakeBackend::Response::json(200, "{}"));
    AppServices services(backend.baseUrl());
    storeSession(services);
    services.onboarding().finish();
    auto checker = std::make_unique<CountingChecker>();
    CountingChecker* counting = checker.get();
    services.setUpdateChecker(std::move(checker));
    KolvaneWindow window(services);
    bool revealed = false;
    QObject::connect(window.contentView(), &ContentView::contentRevealed, &window,
                     [&] { revealed = true; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return revealed && counting->starts == 1; }));
    ASSERT_NE(window.contentView()->shell(), nullptr);
    // The window manager brings the window to the front once more.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(100);
    EXPECT_FALSE(mapped("libQt6Multimedia"));
    EXPECT_FALSE(mapped("/MediaBridge.so"));
    EXPECT_FALSE(mapped("libQt6Charts"));
    EXPECT_FALSE(mapped("/ChartBridge.so"));

    services.audioInput().hasDevice();
    EXPECT_TRUE(mapped("/MediaBridge.so"));
    EXPECT_TRUE(mapped("libQt6Multimedia"));

    WeightTrendChart chart(true);
    EXPECT_NE(chart.drawing(), nullptr);
    EXPECT_TRUE(mapped("/ChartBridge.so"));
    EXPECT_TRUE(mapped("libQt6Charts"));
}

TEST(KolvaneWindowTest, EveryShellGetsItsOwnDayStore) {
    AppDataSandbox sandbox;
    AppServices services(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const auto first = services.makeDayStateStore();
    const auto second = services.makeDayStateStore();
    EXPECT_NE(first.get(), second.get());
}

} // namespace

// The window opens at the size and place it had when it last closed, also
// where its top is the screen's (a display without a window manager draws
// no title bar above it); the first launch gets the default size, or the
// whole screen on one smaller than that (the test screen is 800x600).
TEST(KolvaneWindowTest, TheWindowKeepsItsSizeAndPlaceAcrossLaunches) {
    AppDataSandbox sandbox;
    FakeBackend backend;
    QRect available;
    {
        AppServices services(backend.baseUrl());
        KolvaneWindow window(services);
        available = window.screen()->availableGeometry();
        ASSERT_LT(available.width(), 1100);
        EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
        EXPECT_TRUE(available.contains(QRect(available.topLeft(), window.size())));
    }
    const QRect places[] = {
        QRect(140, 90, 912, 644),
        QRect(available.topLeft(), QSize(640, 480)),
        QRect(available.topLeft() + QPoint(30, 8), QSize(640, 480)),
    };
    for (const QRect& place : places) {
        SCOPED_TRACE(place.y());
        {
            AppServices services(backend.baseUrl());
            KolvaneWindow window(services);
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
            window.setWindowState(Qt::WindowNoState);
            window.setGeometry(place);
            QApplication::processEvents();
            window.close();
        }
        // Twice: each start leaves it where it found it.
        for (int start = 0; start < 2; ++start) {
            AppServices services(backend.baseUrl());
            KolvaneWindow window(services);
            EXPECT_EQ(window.geometry(), place) << start;
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
            QApplication::processEvents();
            window.close();
        }
    }
}
