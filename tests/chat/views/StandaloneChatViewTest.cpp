/*
 * Drives the standalone chat screen and the embedded chat view over a fake backend and checks
 * where the two behave differently. Each test puts a day in place through show(), builds a model
 * with the standalone option on or off, and then acts through the view, the model or the host. The
 * order matters: the catch-up banner depends on both the date the host shows and the day held by
 * the day state, so tests move these separately or together. Animated changes are awaited with
 * waitUntil, while things that must not happen are checked after a fixed wait.
 */
#include "chat/views/StandaloneChatView.h"

#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "chat/ChatScreenWorld.h"
#include "chat/views/ComposerExtrasView.h"
#include "day/DayKey.h"
#include "day/views/CatchUpBannerView.h"
#include "day/views/ChatHeader.h"
#include "day/views/ContextChipStrip.h"
#include "day/views/RepeatTomorrowCard.h"
#include "support/Snapshot.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace {

// Builds the body of a day-state reply with catchUp waiting snack slots, s-0 upwards. The settled
// flag is independent of the slots, so dayJson(3, true) is a settled day that still lists three of
// them.
QByteArray dayJson(int catchUp, bool settled) {
    QJsonArray waiting;
    for (int i = 0; i < catchUp; ++i)
        waiting.append(QJsonObject{{"slotId", QStringLiteral("s-%1").arg(i)},
                                   {"slotType", "meal"},
                                   {"name", QStringLiteral("Meal %1").arg(i)},
                                   {"state", "upcoming"},
                                   {"mealType", "snack"}});
    QJsonObject day{
        {"targets", QJsonObject{{"kcal", 2000}, {"proteinG", 150}, {"carbsG", 200}, {"fatG", 70}}},
        {"totals", QJsonObject{{"kcal", 1250}, {"proteinG", 80}, {"carbsG", 120}, {"fatG", 40}}},
        {"catchUpSlots", waiting},
        {"daySettled", settled}};
    return QJsonDocument(day).toJson(QJsonDocument::Compact);
}

class StandaloneChatViewTest : public ChatScreenWorld {
protected:
    // The returned model is handed over to the view that takes it, so a test reaches it afterwards
    // through the view. The images folder is set here on top of the fixture's usual services.
    std::unique_ptr<ChatScreenModel> screen(bool standalone) {
        ChatScreenModel::Services services = screenServices();
        services.imageFolder = &images;
        ChatScreenModel::Options options;
        options.isStandalone = standalone;
        return std::make_unique<ChatScreenModel>(services, std::move(options));
    }
    // Puts the same JSON in the backend's reply and in the day cache before loading, so both
    // sources agree on the day. The ASSERT at the end leaves only this helper when it fails, not
    // the test that called it.
    void show(const QString& day, const QByteArray& json) {
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response::json(200, json.toStdString()));
        dayCache.setStoredJson(day, json);
        dayState.load(day);
        ASSERT_TRUE(dayState.state());
    }
    // A running total since the fixture was set up, so tests compare it with a count taken earlier
    // instead of expecting a fixed number.
    size_t historyRequests() const { return requestsTo("GET", "/api/chat/threads").size(); }

    AppStore app{today};
};

TEST_F(StandaloneChatViewTest, StandaloneAndEmbeddedScreensDifferOnlyWhereTheyShould) {
    show(today, dayJson(3, false));

    // Embedded: no header or banner, no history load on display, no retry.
    {
        auto embedded = std::make_unique<ChatView>(screen(false));
        // Counted after the view is built and before it is shown, so the comparison below covers
        // displaying it and nothing earlier.
        const size_t before = historyRequests();
        embedded->resize(420, 600);
        embedded->show();
        // A request that must not happen cannot be awaited, so the event loop gets 50 ms in which
        // a wrong one would turn up.
        QTest::qWait(50);
        EXPECT_EQ(historyRequests(), before);
        const auto widgets = embedded->findChildren<QWidget*>();
        EXPECT_TRUE(std::none_of(widgets.cbegin(), widgets.cend(), [](QWidget* w) {
            return dynamic_cast<ChatHeader*>(w) != nullptr;
        }));
        EXPECT_FALSE(embedded->model().dayCard().catchUpBannerShown());
    }

    StandaloneChatView view(screen(true), new AppDayScreenHost(&app, nullptr));
    EXPECT_TRUE(view.chat()->model().isStandalone());
    ASSERT_TRUE(view.header());
    // Taken anew because the embedded part has finished; from here a higher count comes from
    // showing the standalone view.
    const size_t before = historyRequests();
    view.resize(420, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return historyRequests() > before; }));
    // The request having gone out does not mean its answer has been applied, so the checks below
    // wait for hydration to end as well.
    ASSERT_TRUE(waitUntil([&] { return !store->isHydrating(); }));

    // Notices float over the header.
    view.chat()->model().notices().showVoiceError();
    // The notices hang on the outer view, not on the chat inside it, so y 0 is the top edge of the
    // whole screen, header included.
    EXPECT_EQ(view.chat()->notices()->parentWidget(), &view);
    EXPECT_TRUE(view.chat()->notices()->isVisible());
    EXPECT_EQ(view.chat()->notices()->y(), 0);

    // Three slots wait on today: the banner says so and opens the sheet.
    EXPECT_TRUE(view.chat()->model().dayCard().catchUpBannerShown());
    EXPECT_EQ(view.banner()->accessibleName(), CatchUpBannerView::text(3));
    // The banner slides in from no height. The click waits until it has some.
    ASSERT_TRUE(waitUntil([&] { return view.banner()->maximumHeight() > 0; }));
    QTest::mouseClick(view.banner(), Qt::LeftButton);
    EXPECT_TRUE(view.chat()->model().dayCard().catchUpOpen());
    ASSERT_TRUE(view.catchUpDialog());
    static_cast<QDialog*>(view.catchUpDialog())->close();
    // The dialog pointer goes away some time after close(), so it is awaited before the model's
    // open flag is read.
    ASSERT_TRUE(waitUntil([&] { return !view.catchUpDialog(); }));
    EXPECT_FALSE(view.chat()->model().dayCard().catchUpOpen());
    QTest::mouseClick(view.banner(), Qt::LeftButton);
    EXPECT_TRUE(view.catchUpDialog()); // it opens again
    static_cast<QDialog*>(view.catchUpDialog())->close();

    // Settling the day hides the banner; it slides away.
    show(today, dayJson(3, true));
    EXPECT_FALSE(view.chat()->model().dayCard().catchUpBannerShown());
    // The model drops the banner at once, but the widget stays until its slide is over.
    ASSERT_TRUE(waitUntil([&] { return view.banner()->isHidden(); }));
    // ...and the settled standalone today offers to plan tomorrow.
    auto* extras = view.findChild<ComposerExtrasView*>();
    ASSERT_TRUE(extras);
    ASSERT_TRUE(extras->repeatCard());
    EXPECT_TRUE(extras->repeatCard()->isVisibleTo(&view));

    // "Plan tomorrow" moves the app and the chat on; the card fades away.
    QTest::mouseClick(extras->repeatCard()->planButton(), Qt::LeftButton);
    EXPECT_EQ(host.date, host.tomorrow);
    EXPECT_EQ(store->currentDate(), host.tomorrow);
    EXPECT_EQ(view.chat()->model().composer().draft(), u"Plan my whole day to hit my macros"_qs);
    // The card is no longer the current one right after the click. It lives on as leavingCard()
    // while it fades, and that pointer turns null at the end.
    EXPECT_FALSE(extras->repeatCard());
    ASSERT_TRUE(extras->leavingCard());
    EXPECT_TRUE(extras->leavingCard()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !extras->leavingCard(); }));
}

TEST_F(StandaloneChatViewTest, TheBannerKeepsToTodayAndTheShownDay) {
    ChatScreenModel::Options options;
    options.isStandalone = true;
    auto model = makeModel(options);
    const QString yesterday = DayKey::offsetDays(-1, QDateTime::currentDateTime());
    // The day state gets yesterday before the host does, so when the host moves, the two already
    // agree and the date alone decides.
    show(yesterday, dayJson(2, false));
    host.setCurrentDate(yesterday);
    EXPECT_FALSE(model->dayCard().catchUpBannerShown()); // not today
    // The host goes back to today while the day state keeps yesterday's two slots. Showing them
    // now would report the wrong day's count.
    host.setCurrentDate(today);
    EXPECT_FALSE(model->dayCard().catchUpBannerShown()); // the store still holds yesterday
    show(today, dayJson(2, false));
    EXPECT_TRUE(model->dayCard().catchUpBannerShown());
    EXPECT_EQ(model->dayCard().catchUpCount(), 2);
}

TEST_F(StandaloneChatViewTest, BecomingActiveRetriesTheInterruptedTurnOnlyOnAStandaloneScreen) {
    // The conversation ends with a user message that has no reply, which together with the stream
    // error set below makes an interrupted turn.
    store->appendMessage({QStringLiteral("u1"),
                          UIMessage::Role::user,
                          {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("eggs"))}},
                         today);
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone);
        ChatScreenModel::Options options;
        options.isStandalone = standalone;
        // The model dies at the end of each round, so the standalone round is not answered by the
        // embedded model as well.
        auto model = makeModel(options);
        store->setStreamErrorByDate({{today, ChatStreamError::transport(QStringLiteral("x"))}});
        // Taken after the model is built and the error is set, so requests made by either do not
        // count as a retry.
        const size_t before = backend.requests().size();
        emit host.becameActive();
        QTest::qWait(100);
        // Compares two booleans: false expects no new request within the 100 ms, true expects at
        // least one.
        EXPECT_EQ(backend.requests().size() > before, standalone);
    }
}

TEST_F(StandaloneChatViewTest, GapChipsShowInTheComposerAreaAndFillTheDraft) {
    store->appendMessage({QStringLiteral("u1"),
                          UIMessage::Role::user,
                          {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("eggs"))}},
                         today);
    // No slots wait and the day is not settled, so the chips come from what the day lacks and not
    // from catch-up.
    show(today, dayJson(0, false));
    ChatView view(screen(false));
    view.resize(420, 600);
    view.show();
    auto* extras = view.findChild<ComposerExtrasView*>();
    ASSERT_TRUE(extras);
    ASSERT_FALSE(extras->chips()->chips().isEmpty());
    EXPECT_TRUE(extras->isVisibleTo(&view));
    EXPECT_FALSE(extras->repeatCard()); // embedded screens never show it
    // The tap goes through the model, so the test does not depend on which chip stands where in
    // the strip.
    extras->model().tapGap(DayGap::weight, RelativeDay::today);
    EXPECT_EQ(view.model().composer().draft(), QStringLiteral("Log my weight"));
}

TEST_F(StandaloneChatViewTest, Snapshots) {
    store->appendMessage({QStringLiteral("u1"),
                          UIMessage::Role::user,
                          {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("eggs"))}},
                         today);
    // Gives the banner and other animated parts 400 ms to come to rest before the picture is
    // taken.
    const auto settle = [](QWidget*) { QTest::qWait(400); };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The day is replaced before each view is built, so neither picture shows a change from
        // one day to the other.
        show(today, dayJson(3, false));
        {
            StandaloneChatView view(screen(true), new AppDayScreenHost(&app, nullptr));
            expectShows(Snapshot::render(&view, {420, 720}, scheme,
                                         QStringLiteral("StandaloneChatView"), settle),
                        &view, {QStringLiteral("TODAY"), QStringLiteral("3 slots waiting")},
                        QStringLiteral("StandaloneChatView"));
        }
        show(today, dayJson(0, true));
        {
            StandaloneChatView view(screen(true), new AppDayScreenHost(&app, nullptr));
            const QImage image = Snapshot::render(
                &view, {420, 720}, scheme, QStringLiteral("StandaloneChatView-settled"), settle);
            expectShows(image, &view, {QStringLiteral("TODAY")},
                        QStringLiteral("StandaloneChatView-settled"));
            // Guards against banner text that stays in the widget tree: the settled day must show
            // no text containing this word.
            EXPECT_FALSE(shownTexts(&view).join(u'\n').contains(QStringLiteral("waiting")));
        }
    }
}

} // namespace
