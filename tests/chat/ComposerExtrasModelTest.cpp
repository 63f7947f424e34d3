/*
 * Tests which chips and repeat card the composer shows for a day, and what tapping them does to
 * the draft. The first test feeds plain inputs to derive, while the fixture tests run a model over
 * a screen, host, day store and manual clock. There the clock and day state are set up before the
 * display is read, because both the shown day and the hour affect the result.
 */
#include "chat/ComposerExtrasModel.h"

#include "chat/ChatScreenWorld.h"
#include "chat/ReminderID.h"

namespace {

DayState dayWith(const QByteArray& json) {
    return DayState::fromJson(JsonReader(QJsonDocument::fromJson(json).object()));
}

// The two states differ only in daySettled, so cases that match otherwise isolate its effect.
const QByteArray targetsOnly = R"({"targets":{"kcal":2000,"proteinG":150,"carbsG":200,"fatG":70}})";
const QByteArray settled =
    R"({"targets":{"kcal":2000,"proteinG":150,"carbsG":200,"fatG":70},"daySettled":true})";

TEST(ComposerExtrasModelTest, ChipsAndRepeatCardBelongToTheShownDayOnly) {
    // Fixes today as 10 March, which makes 2026-03-09 yesterday and 2026-03-11 tomorrow in the
    // cases below.
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
    const QString today = QStringLiteral("2026-03-10");
    struct Case {
        const char* name;
        bool standalone;
        std::optional<QByteArray> state;
        std::optional<QString> loadedDate;
        QString shown;
        bool hasMessages;
        QList<DayGap> chips;
        bool card;
    };
    // A state counts only when its loaded date equals the shown date: the settled state loaded for
    // the 9th gives no card on the 10th, yet loaded for the 10th it does. Chips need messages; the
    // card appears without them.
    const QList<Case> cases = {
        {"no state", true, std::nullopt, std::nullopt, today, true, {}, false},
        {"state of the day before a switch",
         true,
         settled,
         QStringLiteral("2026-03-09"),
         today,
         true,
         {},
         false},
        {"no messages yet", false, targetsOnly, today, today, false, {}, false},
        {"today with messages",
         false,
         targetsOnly,
         today,
         today,
         true,
         {DayGap::plan, DayGap::weight},
         false},
        {"settled today, embedded", false, settled, today, today, false, {}, false},
        {"settled today, standalone", true, settled, today, today, false, {}, true},
        {"settled yesterday, standalone",
         true,
         settled,
         QStringLiteral("2026-03-09"),
         QStringLiteral("2026-03-09"),
         true,
         {},
         false},
        {"tomorrow offers only the plan",
         false,
         targetsOnly,
         QStringLiteral("2026-03-11"),
         QStringLiteral("2026-03-11"),
         true,
         {DayGap::plan},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each case keep a state from leaking into a case that has none.
        ComposerExtrasModel::Inputs in;
        in.isStandalone = c.standalone;
        if (c.state)
            in.state = dayWith(*c.state);
        in.loadedDate = c.loadedDate;
        in.currentDate = c.shown;
        in.hasMessages = c.hasMessages;
        in.localNow = noon;
        const auto d = ComposerExtrasModel::derive(in);
        EXPECT_EQ(d.chips, c.chips);
        EXPECT_EQ(d.repeatCardShown, c.card);
    }
}

TEST(ComposerExtrasModelTest, ReminderPrompts) {
    const QList<std::pair<ReminderID, std::optional<QString>>> table = {
        {ReminderID::morningWeight, std::nullopt},
        {ReminderID::breakfast, QStringLiteral("Log my breakfast")},
        {ReminderID::lunch, QStringLiteral("Log my lunch")},
        {ReminderID::dinnerPlan, QStringLiteral("Plan my dinner")},
    };
    // Each identifier must also survive the trip to text and back, including the weight reminder,
    // which has no prompt.
    for (const auto& [reminder, prompt] : table) {
        EXPECT_EQ(chatPrompt(reminder), prompt) << toString(reminder).toStdString();
        EXPECT_EQ(reminderIDFromString(toString(reminder)), reminder);
    }
    EXPECT_EQ(toString(ReminderID::dinnerPlan), QStringLiteral("reminder.dinnerPlan"));
    // A shortened form of a valid identifier must not match.
    EXPECT_FALSE(reminderIDFromString(QStringLiteral("reminder.dinner")));
}

class ComposerExtrasWorld : public ChatScreenWorld {
protected:
    // Serves the same bytes from the backend and the cache, so both sources agree. The state is
    // checked right after load with no wait, so it must be available by then.
    void showToday(const QByteArray& json) {
        backend.on("GET", "/api/chat/day-state",
                   FakeBackend::Response::json(200, json.toStdString()));
        dayCache.setStoredJson(today, json);
        dayState.load(today);
        ASSERT_TRUE(dayState.state());
    }
    void at(int hour, int minute = 0) {
        manualClock.set(QDateTime(QDate::fromString(today, Qt::ISODate), QTime(hour, minute)));
    }
};

TEST_F(ComposerExtrasWorld, AChipTapPutsThePromptOfTheTapsHourIntoTheDraft) {
    auto screen = makeModel();
    ComposerExtrasModel extras(screen.get(), &host, &dayState, &manualClock);
    at(12, 30);
    showToday(targetsOnly);
    // Counting starts after the day is loaded, so signals from that load don't satisfy the check
    // below. The exact number is left open.
    int changes = 0;
    QObject::connect(&extras, &ComposerExtrasModel::changed, [&] { ++changes; });
    EXPECT_TRUE(extras.display().chips.isEmpty()); // no messages yet
    store->appendMessage({QStringLiteral("u0"),
                          UIMessage::Role::user,
                          {UIMessage::Part::text(QStringLiteral("t"), QStringLiteral("hi"))}},
                         today);
    EXPECT_GT(changes, 0);
    const auto shown = extras.display();
    ASSERT_EQ(shown.chips, (QList<DayGap>{DayGap::plan, DayGap::weight}));

    // Lunch time when the chips were built, dinner time at the tap: the
    // prompt follows the tap's hour.
    screen->composer().setDraft(QStringLiteral("  eggs  \n"));
    // Moves from 12:30 to 16:00 without taking a new display, so the tap uses the relation
    // captured at lunch but the dinner prompt.
    at(16, 0);
    // Empties the recorder so that the list compared below holds just this tap's impact.
    Haptics::clearRecorded();
    // The draft's outer whitespace is trimmed and one space joins the prompt: "  eggs  \n" becomes
    // "eggs Plan my dinner…".
    extras.tapGap(DayGap::plan, shown.relation);
    EXPECT_EQ(screen->composer().draft(),
              QStringLiteral("eggs Plan my dinner to hit my remaining macros"));
    EXPECT_TRUE(screen->composer().inputFocused());
    EXPECT_EQ(Haptics::recorded(), QStringList{QStringLiteral("impact.light")});
    // A second tap appends to the draft instead of replacing it.
    extras.tapGap(DayGap::weight, shown.relation);
    EXPECT_TRUE(screen->composer().draft().endsWith(QStringLiteral(" Log my weight")));
}

TEST_F(ComposerExtrasWorld, PlanTomorrowMovesTheAppAndTheChatAndSeedsThePrompt) {
    ChatScreenModel::Options options;
    options.isStandalone = true;
    auto screen = makeModel(options);
    ComposerExtrasModel extras(screen.get(), &host, &dayState, &manualClock);
    at(19, 0);
    showToday(settled);
    ASSERT_TRUE(extras.display().repeatCardShown);
    // One call has to move both the host's date and the chat store's date, and fill the empty
    // draft.
    extras.planTomorrow();
    EXPECT_EQ(host.date, host.tomorrow);
    EXPECT_EQ(store->currentDate(), host.tomorrow);
    EXPECT_EQ(screen->composer().draft(), QStringLiteral("Plan my whole day to hit my macros"));
    // The day store still holds today: the card is gone until tomorrow loads.
    EXPECT_FALSE(extras.display().repeatCardShown);

    // A draft with text keeps it.
    auto other = makeModel(options);
    other->composer().setDraft(QStringLiteral("keep this"));
    // The first half left the host on tomorrow; going back to today makes the second call start
    // from the same day.
    host.setCurrentDate(today);
    ComposerExtrasModel second(other.get(), &host, &dayState, &manualClock);
    second.planTomorrow();
    EXPECT_EQ(other->composer().draft(), QStringLiteral("keep this"));
}

} // namespace
