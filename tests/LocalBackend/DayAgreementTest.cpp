// A model-based check that the day's figures agree wherever the app shows
// them. From a seeded, lived-in day on the stand-in backend, a seeded random
// walk drives the day's actions through the app's own models, stores and
// routes (plan, save, mark eaten, skip and undo, log, edit, delete, catch up,
// targets, weight, training, another day, time passing). After every step it reloads
// what the screens load and checks, through the functions the screens format
// their figures with, that the header, the day's slots, the catch-up banner,
// the drawer row, the week row and the account sheet tell one story.
//
// A failing walk prints its seed and its steps. Replay or lengthen a walk:
//   KOLVANE_DAY_AGREEMENT_SEED=<seed>   the first walk's seed
//   KOLVANE_DAY_AGREEMENT_RUNS=<n>      walks, one per seed from the first
//   KOLVANE_DAY_AGREEMENT_STEPS=<n>     steps per walk

#include "RunningBackend.h"
#include "app/AccountSheetModel.h"
#include "app/AppServices.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "auth/AuthCoordinator.h"
#include "chat/ChatCardActions.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatStreamingStore.h"
#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/views/MealPlanCard.h"
#include "chat/views/DrawerDayRow.h"
#include "day/AmountEditContext.h"
#include "day/CatchUpSheetModel.h"
#include "day/DayKey.h"
#include "day/DayScreenModel.h"
#include "day/DayScreens.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "day/MealEntryEndpoints.h"
#include "day/SlotCardModels.h"
#include "day/SlotQueueModel.h"
#include "day/SlotSkip.h"
#include "day/UpNextMealCardModel.h"
#include "day/WeekViewModel.h"
#include "day/views/ChatHeader.h"
#include "food/FoodScreens.h"
#include "food/InlineAddFoodRowModel.h"
#include "health/CheckupFormModel.h"
#include "health/HealthScreens.h"
#include "health/TrainingPickerModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/WeightSeries.h"
#include "health/WeightTrendModel.h"
#include "health/WeightTrendRowModel.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/LoggingEndpoints.h"
#include "platform/Clock.h"
#include "platform/URLOpener.h"
#include "profile/EditTargetsModel.h"
#include "profile/ProfileScreens.h"
#include "support/AppDataSandbox.h"
#include "support/Await.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

// Upper limit in milliseconds for a single wait. A wait that runs out fails the step with a
// message, so a stuck request ends the walk instead of hanging it.
constexpr int kWaitMs = 20000;

// Invariants whose fault is known and still being mended: a walk reports
// their breaches but does not fail on them, unless
// KOLVANE_DAY_AGREEMENT_STRICT=1. Empty once every known fault is mended.
const QSet<QString> kAwaitingFix = {};

// Falls back when the variable is unset and also when its text is not an integer, so a value such
// as "abc" behaves as if nothing had been set.
int envInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Halves away from zero, as the screens round grams.
qint64 roundAway(double value) {
    // llround takes 2.5 to 3 and -2.5 to -3. The sign matters because the amounts left of a day go
    // negative once a target is passed.
    return static_cast<qint64>(std::llround(value));
}

// Used for failure messages alone; no check compares these words.
QString slotStateText(DaySlotState state) {
    switch (state) {
    case DaySlotState::done:
        return QStringLiteral("done");
    case DaySlotState::skipped:
        return QStringLiteral("skipped");
    case DaySlotState::upcoming:
        return QStringLiteral("upcoming");
    default:
        return QStringLiteral("unknown");
    }
}

// A missing meal matches nothing, not even another missing one, so entries without a meal are
// never counted for a slot. Case and outer spaces are ignored: " Lunch" equals "lunch".
bool sameMeal(const std::optional<QString>& entryMeal, const std::optional<QString>& slotMeal) {
    return entryMeal && slotMeal &&
           entryMeal->trimmed().compare(slotMeal->trimmed(), Qt::CaseInsensitive) == 0;
}

// Unrounded sums. Callers round at the point where the screen they check rounds, because rounding
// here already would shift results by a gram.
struct Eaten {
    double kcal = 0, proteinG = 0, carbsG = 0, fatG = 0;
};

// What the day's entries say was eaten: the verified ones, each by its food
// per 100 g and its grams.
Eaten eatenFromEntries(const DayState& state) {
    // A day without a plan has eaten nothing, so all four sums stay zero.
    Eaten eaten;
    if (!state.plan)
        return eaten;
    for (const DayPlanEntry& entry : state.plan->entries) {
        if (!entry.verified)
            continue;
        // An eaten entry without an amount adds nothing. 150 g gives a factor of 1.5, so a food of
        // 200 kcal per 100 g adds 300 kcal.
        const double f = entry.amountG.value_or(0) / 100.0;
        eaten.kcal += entry.food.kcalPer100g * f;
        eaten.proteinG += entry.food.proteinG * f;
        eaten.carbsG += entry.food.carbsG * f;
        eaten.fatG += entry.food.fatG * f;
    }
    return eaten;
}

// One walk: a fresh app and a fresh stand-in with a demo account, a clock
// both share, and the screens' models over the viewed day.
class DayWalk {
public:
    // The seed drives the generator and also names the demo account, so the same seed repeats the
    // same choices for the same user.
    explicit DayWalk(quint32 seed)
        : m_seed(seed)
        , m_rng(seed) {}

    // Takes the models down before what they point at: the queue, day screen and account sheet
    // hold raw pointers to the stores and the host, and those were made from the services. The
    // timers, the backend and the sandbox are plain members and go after this body, so they
    // outlive everything reset here.
    ~DayWalk() {
        m_queue.reset();
        m_screen.reset();
        m_account.reset();
        m_host.reset();
        m_chat.reset();
        m_day.reset();
        m_week.reset();
        m_screens.reset();
        m_services.reset();
    }

    // Signs in at a seeded time of the day and loads today. False when the
    // walk could not start.
    bool start() {
        // Somewhere between 06:00 and 19:30 local time: early enough that the
        // morning's seeded weigh-in may still lie ahead, late enough that
        // most slots have passed.
        const int startMinutes = -90 + int(m_rng() % (13 * 60 + 1));
        // The offset counts from 07:30. The remainder runs from 0 to 780, so the offset runs from
        // -90 minutes (06:00) to 690 (19:00). The backend is moved by the same amount as m_now
        // below; the two agree only while the backend's own clock starts at 07:30.
        m_backend.advance(qint64(startMinutes) * 60);
        m_now = QDateTime(QDate::currentDate(), QTime(7, 30)).addSecs(qint64(startMinutes) * 60);

        AppServices::Seams seams;
        auto clock = std::make_unique<ManualClock>(m_now.toUTC());
        // The services take ownership of the clock in the next line, so this raw pointer is kept
        // first. moveClock() uses it to move the app's time, and it is valid as long as m_services
        // lives.
        m_clock = clock.get();
        seams.clock = std::move(clock);
        m_services = std::make_unique<AppServices>(m_backend.origin(), std::move(seams));

        // An address derived from the seed gives each walk of a run an account of its own.
        const QString email = QStringLiteral("walk%1@example.com").arg(m_seed);
        // Errors from the awaited calls arrive as exceptions. They are turned into a recorded
        // failure here so that the test can still print the seed and the steps.
        try {
            await(m_services->auth().sendMagicLink(email));
            const QString code = m_backend.lastCode(email);
            if (code.size() != 6)
                return fail("start", QStringLiteral("no sign-in code was printed"));
            await(m_services->auth().verifyCode(email, code));
        } catch (const std::exception& error) {
            return fail("start", QStringLiteral("sign-in failed: %1").arg(error.what()));
        }

        // The day screen brings its own timers when the app gives none.
        m_screens = std::make_unique<DayScreens>(m_services->dayScreens().withScheduler(&m_timers));
        // The stores come first because the host, the day screen and the account sheet below are
        // handed raw pointers to them.
        m_day = m_services->makeDayStateStore();
        m_chat = m_services->makeChatStreamingStore();
        m_host = std::make_unique<AppDayScreenHost>(&m_services->appStore(), m_chat.get());
        m_screen = m_screens->dayScreen(m_host.get(), m_day.get());
        AccountSheetModel::Collaborators account;
        account.auth = &m_services->auth();
        account.api = &m_services->api();
        account.dayState = m_day.get();
        account.defaults = &m_services->defaults();
        account.opener = &m_services->urlOpener();
        account.clock = &m_services->clock();
        AppStore* app = &m_services->appStore();
        // The sheet asks for the viewed date through this hook, so it follows a change of day
        // without being built again. The other hooks stay empty, and the closing callback has
        // nothing to do here.
        m_account = std::make_unique<AccountSheetModel>(
            account, AccountSheetModel::AppHooks{[app] { return app->currentDate(); }, {}, {}},
            [] {});
        log(QStringLiteral("start at %1").arg(m_now.toString(QStringLiteral("HH:mm"))));
        // The checks run only after a successful load, because state() dereferences what the load
        // brought.
        return view(today()) && checkInvariants();
    }

    // Takes one seeded step and checks the invariants. False on a failure
    // that is not awaiting a fix.
    bool step(int number) {
        // One possible step. applies() tells whether the screens would offer it now, and run() may
        // take that as given: several actions dereference an optional that applies() has just
        // tested. run() returns false after recording why it could not finish.
        struct Action {
            const char* name;
            std::function<bool()> applies;
            std::function<bool()> run;
        };
        // The choice below is by position among the actions that apply. Adding, removing or
        // reordering an entry therefore changes what an existing seed does, and an old failing
        // seed no longer replays the same walk.
        const QList<Action> actions = {
            {"plan my day", [&] { return viewed() >= today() && viewed() <= dayAfter(1); },
             [&] { return planDay(); }},
            {"save plan", [&] { return openProposal().has_value(); }, [&] { return savePlan(); }},
            {"mark all as eaten", [&] { return openProposal().has_value(); },
             [&] { return markAllEaten(); }},
            {"mark eaten", [&] { return activeMealWithOpenEntries().has_value(); },
             [&] { return markEaten(); }},
            {"skip", [&] { return skippableMeal().has_value(); }, [&] { return skip(); }},
            {"undo", [&] { return m_queue && m_queue->toast().has_value(); },
             [&] { return undo(); }},
            {"log a food", [&] { return viewed() <= dayAfter(1); }, [&] { return logFood(); }},
            {"edit an amount", [&] { return !entries(true).isEmpty(); },
             [&] { return editAmount(); }},
            {"delete an entry", [&] { return !entries(false).isEmpty(); },
             [&] { return deleteEntry(); }},
            {"answer a catch-up slot",
             [&] {
                 // The catch-up sheet belongs to today, so a past day with unanswered slots does
                 // not offer this step.
                 return viewed() == today() && state().catchUpSlots &&
                        !state().catchUpSlots->isEmpty();
             },
             [&] { return answerCatchUp(); }},
            {"set targets", [] { return true; }, [&] { return setTargets(); }},
            {"log a weight", [&] { return viewed() <= today(); }, [&] { return logWeight(); }},
            {"log training", [&] { return viewed() <= dayAfter(1); },
             [&] { return logTraining(); }},
            {"weigh on the scale", [&] { return viewed() == today(); },
             [&] { return weighOnTheScale(); }},
            {"switch day", [] { return true; }, [&] { return switchDay(); }},
            {"time passes", [&] { return m_now.time() < QTime(22, 0); },
             [&] { return timePasses(); }},
        };
        QList<const Action*> open;
        for (const Action& action : actions) {
            if (action.applies())
                open.append(&action);
        }
        // The list is never empty, which the remainder needs: "set targets" and "switch day" apply
        // in any state.
        const Action* chosen = open[int(m_rng() % quint32(open.size()))];
        // A user's actions lie a minute apart, not in the same instant.
        if (m_now.time() < QTime(23, 50))
            moveClock(60);
        // The name is kept for expect(), which puts it in front of a breach, so a failure says
        // after which step the screens disagreed.
        m_stepName = QStringLiteral("%1. %2").arg(number).arg(QLatin1String(chosen->name));
        log(m_stepName);
        if (!chosen->run())
            return false;
        // The checks compare loaded data, so everything is fetched again first. Without this they
        // would look at the day as it was before the action.
        if (!reload())
            return false;
        return checkInvariants();
    }

    // The walk's story in order, printed when it fails: a line for each step and indented lines
    // for the details it drew.
    const QStringList& steps() const { return m_steps; }
    const QStringList& knownBreaches() const { return m_known; }
    // Holds the first failure and stays empty while the walk is good.
    const QString& failure() const { return m_failure; }

private:
    // --- The viewed day ---------------------------------------------------

    QString today() const { return DayKey::fromInstant(m_now); }
    // Goes through QDate so that month and year ends come out right. The result keeps the
    // zero-padded year-month-day form, which is why days can be compared as plain strings
    // throughout this class.
    QString dayAfter(int days) const {
        return QDate::fromString(today(), QStringLiteral("yyyy-MM-dd"))
            .addDays(days)
            .toString(QStringLiteral("yyyy-MM-dd"));
    }
    // The app store's date is the one record of which day is shown; actions, reloads and checks
    // all ask for it here.
    QString viewed() const { return m_services->appStore().currentDate(); }
    // Valid only once reload() has succeeded, since it dereferences the store's state without a
    // test.
    const DayState& state() const { return *m_day->state(); }

    // Moves the app store and the chat to the day together, before reload(), which reads the day
    // back through viewed().
    bool view(const QString& day) {
        m_services->appStore().setCurrentDate(day);
        m_chat->selectDate(day);
        // A queue belongs to one day, so a change of day replaces it, and with it any toast that
        // could still be undone. It must exist before reload(), which hands it the slots.
        m_queue = m_screens->slotQueue(m_day.get(), day, queueCallbacks());
        return reload();
    }

    // Lets the queue ask the day screen to load again after a card's change. The screen outlives
    // the queue because the destructor resets the queue first.
    SlotQueueModel::Callbacks queueCallbacks() {
        SlotQueueModel::Callbacks callbacks;
        callbacks.onRefresh = [this] { m_screen->refresh(); };
        return callbacks;
    }

    // Loads what the screens load after an action: the viewed day, the
    // drawer's days, and the week around the viewed day.
    bool reload() {
        const QString day = viewed();
        // The load runs in the background. After a step on the same day the loaded date already
        // matches, so the wait also asks that no refresh is running and that there is a state to
        // read.
        m_day->load(day);
        if (!waitUntil(
                [&] {
                    return m_day->loadedDate() == day && !m_day->isRefreshing() && m_day->state();
                },
                kWaitMs))
            return fail("reload", QStringLiteral("the day %1 did not load").arg(day));
        // The wait above can end with an error set, so the error is looked at on its own;
        // otherwise an old state could pass for the new one.
        if (m_day->lastError())
            return fail("reload",
                        QStringLiteral("the day failed to load: %1").arg(*m_day->lastError()));
        // The queue does not watch the store here; it is given the fresh slots by hand. A day
        // without slots gives it an empty list.
        m_queue->setSlots(state().slots_.value_or(QList<DaySlotInstance>()));

        // The refresh has to be started before its end can be awaited. The drawer's checks read
        // the rows this brings.
        m_services->chatHistory().refresh();
        await(QCoro::Task<>(m_services->chatHistory().waitForLoad()));

        // Built anew on each reload so that no figures from before the action remain. shown()
        // starts its loading, and without that call there would be nothing to wait for.
        m_week = m_screens->weekView(day);
        m_week->shown();
        if (!waitUntil([&] { return !m_week->fields().loading; }, kWaitMs))
            return fail("reload", QStringLiteral("the week did not load"));
        return true;
    }

    // --- Actions ----------------------------------------------------------

    bool planDay() {
        // The day, its proposals and its messages are noted before sending, because afterwards the
        // answer can only be recognised as an increase over them.
        const QString day = viewed();
        const int before = proposalsOf(day).size();
        const qsizetype messages = m_chat->messagesByDate().value(day).size();
        m_chat->send(QStringLiteral("plan my day"), {});
        // The answer may hold a plan or just text. A new proposal ends the wait, and so do two
        // more messages, the question and its reply; in both cases the stream must have finished.
        if (!waitUntil(
                [&] {
                    return !m_chat->inFlight() &&
                           (proposalsOf(day).size() > before ||
                            m_chat->messagesByDate().value(day).size() >= messages + 2);
                },
                kWaitMs))
            return fail("plan my day", QStringLiteral("the answer never finished"));
        const QList<Proposal> proposals = proposalsOf(day);
        // An unchanged count means the reply held no plan, which is right only when no meal is
        // open. Either check sees the day as it was loaded before the message, as step() reloads
        // after this returns.
        if (proposals.size() == before)
            expectNothingOpenToPlan();
        else
            expectPlanFitsTheDay(proposals.last().plan);
        return true;
    }

    // A proposed plan fills only meals still open, and its card measures it
    // against what is left of the day: the remaining line is the day's
    // targets less what is eaten less the plan, and its deltas are to the
    // same targets.
    void expectPlanFitsTheDay(const ProposeMealPlanOutput& plan) {
        const DayState& s = state();
        // closedMeals() returns trimmed lower-case names, so the proposed meal's type is brought
        // to the same form before the lookup.
        const QSet<QString> closed = closedMeals(s);
        for (const ProposeMealPlanOutput::Meal& meal : plan.meals) {
            const QString type = meal.mealType.value_or(QString()).trimmed().toLower();
            expect("planProposesOpenMeals", !closed.contains(type),
                   QStringLiteral("\"plan my day\" proposed %1 for %2, which is closed")
                       .arg(meal.foodName, type));
        }
        // The figures come from the same function the card uses, so the check covers what a user
        // would read and not just the data behind it.
        MealPlanCard::Fields fields;
        fields.payload = plan;
        const std::optional<MacroRemainingLineFields> line = MealPlanCard::derive(fields).remaining;
        // Without the line there is nothing to compare, and the code below dereferences it.
        if (!expect("planCardRemaining", line.has_value(), "the plan card has no remaining line"))
            return;
        const Eaten eaten = eatenFromEntries(s);
        // Rounds once, at the end. With a target of 150 g, 40.4 g eaten and 60.3 g planned, 49.3 g
        // remain and the result is 49. It may be negative, and a missing target counts as 0.
        const auto left = [](std::optional<double> target, double eatenG, double plannedG) {
            return roundAway(target.value_or(0) - eatenG - plannedG);
        };
        // The order is protein, carbs, fat, as in the plan card's line. The header and account
        // sheet checks further down use protein, fat, carbs, so the arrays must not be swapped
        // between them.
        const qint64 expected[3] = {
            left(s.targets ? s.targets->proteinG : std::nullopt, eaten.proteinG,
                 plan.totals.proteinG),
            left(s.targets ? s.targets->carbsG : std::nullopt, eaten.carbsG, plan.totals.carbsG),
            left(s.targets ? s.targets->fatG : std::nullopt, eaten.fatG, plan.totals.fatG)};
        const int shown[3] = {line->remainingP, line->remainingC, line->remainingF};
        for (int i = 0; i < 3; ++i) {
            // One gram of slack, because the card's whole numbers may have been rounded at another
            // point of the same sum.
            expect("planCardRemaining", std::abs(shown[i] - expected[i]) <= 1,
                   QStringLiteral("the plan card leaves %1 g of %2; the day less the plan %3 g")
                       .arg(shown[i])
                       .arg(QLatin1String(i == 0   ? "protein"
                                          : i == 1 ? "carbs"
                                                   : "fat"))
                       .arg(expected[i]));
        }
        // The percentages are optional in a plan, and they mean nothing without the targets they
        // refer to.
        if (!plan.deltaPct || !plan.targets)
            return;
        const ProposeMealPlanOutput::Macros& t = *plan.targets;
        const std::pair<std::optional<double>, std::pair<double, double>> deltas[] = {
            {plan.deltaPct->kcal, {plan.totals.kcal, t.kcal}},
            {plan.deltaPct->protein, {plan.totals.proteinG, t.proteinG}},
            {plan.deltaPct->carbs, {plan.totals.carbsG, t.carbsG}},
            {plan.deltaPct->fat, {plan.totals.fatG, t.fatG}}};
        // A macro without a delta is passed over, and so is one with a target of zero, which
        // cannot be the base of a percentage.
        for (const auto& [delta, values] : deltas) {
            const auto [total, target] = values;
            if (!delta || target <= 0)
                continue;
            // A plan of 1800 kcal against a target of 2000 gives -200 / 2000 * 100, which is -10
            // percent. The slack is a tenth of a percentage point.
            expect("planCardRemaining", std::abs(*delta - (total - target) / target * 100) < 0.1,
                   QStringLiteral("the plan's delta %1%% is not %2 against %3")
                       .arg(*delta)
                       .arg(total)
                       .arg(target));
        }
    }

    // A plan with the id of the tool call that made it. The chat's card records are keyed by that
    // id, so it is what links a plan to what was done with it.
    struct Proposal {
        QString callId;
        ProposeMealPlanOutput plan;
    };

    // Keeps the order of the messages, so the last element is the newest plan. planDay() and
    // openProposal() both rely on that.
    QList<Proposal> proposalsOf(const QString& day) const {
        QList<Proposal> out;
        for (const UIMessage& message : m_chat->messagesByDate().value(day)) {
            for (const UIMessage::Part& part : message.parts) {
                const UIMessage::ToolPart* tool = part.asTool();
                // A tool part still streaming has no final output, so it is left out until its
                // state is complete. Other tools' parts are ignored.
                if (!tool || tool->name != QLatin1String("proposeMealPlan") || !tool->output ||
                    tool->state != UIMessage::ToolState::complete())
                    continue;
                // An output that cannot be read as a plan is dropped without a failure; planDay()
                // then sees no new proposal.
                if (auto plan = ProposeMealPlanOutput::fromToolOutput(*tool->output, tool->callId))
                    out.append({tool->callId, *plan});
            }
        }
        return out;
    }

    // The newest proposal of the viewed day that was not eaten yet.
    std::optional<Proposal> openProposal() const {
        const QList<Proposal> all = proposalsOf(viewed());
        // A plan already eaten, or one a later saved plan superseded, shows
        // no buttons.
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            // A plan without a record has not been touched and is open. One that was merely saved
            // is open too, so a walk may save a plan and mark the same one as eaten in a later
            // step.
            const auto record = m_chat->cards().records().constFind(all[i].callId);
            if (record == m_chat->cards().records().constEnd() ||
                (record->type != toString(CardActionType::commitAndEat) &&
                 record->type != toString(CardActionType::discarded)))
                return all[i];
        }
        return std::nullopt;
    }

    // Waits until the action has a record that is no longer pending. A failed action counts as
    // settled as well; checkSavedPlanLanded() looks at the status later.
    bool waitForCard(const QString& callId, const char* what) {
        if (!waitUntil(
                [&] {
                    const auto record = m_chat->cards().records().constFind(callId);
                    return record != m_chat->cards().records().constEnd() &&
                           record->status != CardActionRecord::Status::pending;
                },
                kWaitMs))
            return fail(what, QStringLiteral("the card's action never settled"));
        return true;
    }

    bool savePlan() {
        // applies() has tested openProposal() for this step, so it can be dereferenced.
        const Proposal proposal = *openProposal();
        // Must come before the commit: it notes which meals are open now and whether this plan
        // already has a record, and the commit changes both.
        expectPlanLands(proposal, false);
        m_chat->cards().commitPlan(proposal.callId, proposal.plan);
        // Picked up by checkCardSaysWhatItDid() after the reload.
        m_cardToCheck = proposal.callId;
        return waitForCard(proposal.callId, "save plan");
    }

    bool markAllEaten() {
        const Proposal proposal = *openProposal();
        expectPlanLands(proposal, true);
        m_chat->cards().commitAndEat(proposal.callId, proposal.plan);
        m_cardToCheck = proposal.callId;
        // waitForCard() would not do here. If the plan was saved in an earlier step, that settled
        // record would end the wait at once, so the record's type must have become commitAndEat
        // too.
        return waitUntil(
                   [&] {
                       const auto record = m_chat->cards().records().constFind(proposal.callId);
                       return record != m_chat->cards().records().constEnd() &&
                              record->type == toString(CardActionType::commitAndEat) &&
                              record->status != CardActionRecord::Status::pending;
                   },
                   kWaitMs)
                   ? true
                   : fail("mark all as eaten", QStringLiteral("the card's action never settled"));
    }

    // Returns a pointer into the queue's own rows, so it is for immediate use; activeMeal() copies
    // the row for callers that go on to change the queue. Null when nothing is active.
    const SlotQueue::Row* activeRow() const {
        const SlotQueue& queue = m_queue->queue();
        for (const SlotQueue::Row& row : queue.rows) {
            if (queue.activeSlotId && row.slot.slotId == *queue.activeSlotId)
                return &row;
        }
        return nullptr;
    }

    std::optional<SlotQueue::Row> activeMeal() const {
        const SlotQueue::Row* row = activeRow();
        // The active row may also be a checkup or a training, or a slot answered already. Only an
        // open meal row still waiting is taken.
        if (!row || row->kind != SlotQueue::RowKind::activeOpen ||
            row->slot.slotType != DaySlotType::meal || row->slot.state != DaySlotState::upcoming)
            return std::nullopt;
        return *row;
    }

    std::optional<SlotQueue::Row> activeMealWithOpenEntries() const {
        const std::optional<SlotQueue::Row> row = activeMeal();
        if (!row)
            return std::nullopt;
        // An entry counts when it is not eaten and has an amount. A meal whose entries all lack
        // amounts gives nothing, since "mark eaten" would have nothing to log.
        for (const DayPlanEntry& entry : row->entries) {
            if (!entry.verified && entry.amountG)
                return row;
        }
        return std::nullopt;
    }

    // The up-next meal card of the active slot, wired to the queue as its
    // view wires it.
    std::unique_ptr<UpNextMealCardModel> mealCard(const SlotQueue::Row& row, bool* answered,
                                                  bool* skipped) {
        // The two flags are written from callbacks, so the caller's variables must live as long as
        // the card.
        UpNextMealCardModel::Inputs inputs;
        inputs.slot = row.slot;
        inputs.entries = row.entries;
        // The target types belong to the row's card data, which not every row has; without it the
        // inputs keep their defaults.
        if (row.card) {
            inputs.availableTargetTypes = row.card->availableTargetTypes;
            inputs.activeTargetType = row.card->activeTargetType;
        }
        inputs.date = viewed();
        // The callbacks hold the queue itself and not this walk's member. The queue is replaced in
        // view() alone, so it stays the same one while a card is in use.
        SlotQueueModel* queue = m_queue.get();
        inputs.onAnswered = [queue, answered](const QString& text, SlotUndo undo) {
            *answered = true;
            queue->cardAnswered(text, std::move(undo));
        };
        // Copied by value because the callback may run after the row it came from is gone.
        const DaySlotInstance slot = row.slot;
        inputs.onSkipped = [queue, slot, skipped](SlotUndo undo) {
            *skipped = true;
            queue->cardSkipped(slot, std::move(undo));
        };
        inputs.onFoodAdded = queue->callbacks().onRefresh;
        return m_queue->cards().upNextMeal(std::move(inputs));
    }

    bool markEaten() {
        // A copy taken before the tap. The entries in it still show what was open beforehand,
        // which is what the expectation below is built from.
        const SlotQueue::Row row = *activeMealWithOpenEntries();
        bool answered = false, skipped = false;
        auto card = mealCard(row, &answered, &skipped);
        await(card->markEaten());
        // The callback is the sign of success. The awaited call returning does not by itself mean
        // the meal was logged.
        if (!answered)
            return fail("mark eaten", QStringLiteral("the card did not report the meal eaten"));
        // "I ate this" logs the sized entries; unsized ones wait for amounts.
        m_expectVerified.clear();
        // With one open entry of 80 g and another without an amount, the first alone is expected
        // to be eaten. checkExpectations() looks for these ids after the reload.
        for (const DayPlanEntry& entry : row.entries) {
            if (!entry.verified && entry.amountG)
                m_expectVerified.append(entry.id);
        }
        return true;
    }

    // The active meal while its card offers "Skip today".
    std::optional<SlotQueue::Row> skippableMeal() {
        const std::optional<SlotQueue::Row> row = activeMeal();
        if (!row)
            return std::nullopt;
        // Builds a card just to ask whether it offers the skip, then drops it. The flags are there
        // because mealCard() needs somewhere to write.
        bool answered = false, skipped = false;
        return mealCard(*row, &answered, &skipped)->showsSkip() ? row : std::nullopt;
    }

    bool skip() {
        const SlotQueue::Row row = *skippableMeal();
        // Skips through the slot's own skip button, not through the meal card, so these inputs
        // repeat what mealCard() fills in for its card.
        SlotSkipInputs inputs;
        inputs.slot = row.slot;
        if (row.card) {
            inputs.availableTargetTypes = row.card->availableTargetTypes;
            inputs.activeTargetType = row.card->activeTargetType;
        }
        inputs.date = viewed();
        bool skipped = false;
        SlotQueueModel* queue = m_queue.get();
        const DaySlotInstance slot = row.slot;
        // Handing the undo to the queue is what can make "undo" a possible next step. The flag is
        // held by reference, so it must outlive the button.
        inputs.onSkipped = [queue, slot, &skipped](SlotUndo undo) {
            skipped = true;
            queue->cardSkipped(slot, std::move(undo));
        };
        auto button = m_queue->cards().slotSkip(std::move(inputs));
        button->tap();
        // The tap returns before the backend has answered; the button has to stay alive until its
        // callback has run.
        if (!waitUntil([&] { return skipped; }, kWaitMs))
            return fail("skip", QStringLiteral("the skip did not go through"));
        // The expectation is kept by slot id, since the reload brings new slot objects.
        m_expectSkipped = row.slot.slotId;
        log(QStringLiteral("   skipped %1").arg(row.slot.name));
        return true;
    }

    bool undo() {
        m_queue->undoToast();
        // Both conditions are needed: the toast may go away while the undo is still running.
        if (!waitUntil([&] { return !m_queue->toast() && !m_queue->undoing(); }, kWaitMs))
            return fail("undo", QStringLiteral("the undo never finished"));
        // What was skipped or eaten has just been taken back, so neither may be expected after the
        // reload.
        m_expectSkipped.reset();
        m_expectVerified.clear();
        return true;
    }

    bool logFood() {
        static const char* const foods[] = {"food-oats",   "food-chicken", "food-rice",
                                            "food-salmon", "food-potato",  "food-greek-yogurt"};
        static const char* const meals[] = {"breakfast", "lunch", "dinner", "snack"};
        // The draws happen in a fixed order: meal, food, amount. Changing the order changes what a
        // seed logs.
        const QString meal = QLatin1String(meals[m_rng() % 4]);
        AddMealEntryInput input;
        input.foodId = QLatin1String(foods[m_rng() % 6]);
        input.mealType = meal;
        // Between 50 and 249 g in whole grams.
        input.amountG = double(50 + m_rng() % 200);
        log(QStringLiteral("   %1 g of %2 for %3").arg(*input.amountG).arg(input.foodId, meal));
        InlineAddFoodRowModel* row = m_services->foodScreens().addFoodRow(viewed(), meal);
        bool added = false;
        // The callback reports the success. If it did not run, the row's own error text becomes
        // the failure, as the user would read it.
        await(QCoro::Task<>(row->submit({input}, [&added] { added = true; })));
        if (!added)
            return fail("log a food", row->errorText().value_or(QStringLiteral("not added")));
        return true;
    }

    // Returns copies, eaten entries included. Editing asks for those with an amount; deleting
    // takes any.
    QList<DayPlanEntry> entries(bool withAmount) const {
        QList<DayPlanEntry> out;
        if (!state().plan)
            return out;
        for (const DayPlanEntry& entry : state().plan->entries) {
            if (!withAmount || entry.amountG)
                out.append(entry);
        }
        return out;
    }

    static AmountEditContext contextOf(const DayPlanEntry& entry) {
        AmountEditContext context;
        context.entryId = entry.id;
        context.foodName = entry.food.name;
        // The edit context holds whole grams. An entry without an amount gets 0, which can happen
        // only for a deletion, as edits are drawn from sized entries.
        context.amountG = roundAway(entry.amountG.value_or(0));
        context.mealType = entry.mealType;
        context.verified = entry.verified;
        return context;
    }

    bool editAmount() {
        const QList<DayPlanEntry> all = entries(true);
        // applies() made sure that the list is not empty, so the remainder is never taken by zero.
        const DayPlanEntry entry = all[int(m_rng() % quint32(all.size()))];
        // Between 10 and 409 g. The entry may be one already eaten, in which case the day's totals
        // have to move with it.
        const qint64 grams = 10 + qint64(m_rng() % 400);
        log(QStringLiteral("   %1 (%2) to %3 g")
                .arg(entry.food.name, entry.mealType.value_or("-"))
                .arg(grams));
        // A refused save arrives as an exception and ends the walk with the server's words.
        try {
            await(QCoro::Task<qint64>(m_screen->saveAmount(contextOf(entry), grams)));
        } catch (const std::exception& error) {
            return fail("edit an amount", QString::fromUtf8(error.what()));
        }
        return true;
    }

    bool deleteEntry() {
        // Entries without an amount can be deleted too, hence the unfiltered list.
        const QList<DayPlanEntry> all = entries(false);
        const DayPlanEntry entry = all[int(m_rng() % quint32(all.size()))];
        log(QStringLiteral("   %1 (%2)").arg(entry.food.name, entry.mealType.value_or("-")));
        await(QCoro::Task<>(m_screen->removeEntry(contextOf(entry))));
        return true;
    }

    bool answerCatchUp() {
        auto sheet = m_screens->catchUp(m_day.get(), viewed(), {}, [] {});
        // Fills the sheet from the loaded day. Until then it has no current slot, so the order of
        // these two calls matters.
        sheet->seed();
        const std::optional<DaySlotInstance> slot = sheet->currentSlot();
        if (!slot)
            return fail("answer a catch-up slot", QStringLiteral("the sheet shows no slot"));
        log(QStringLiteral("   %1 (%2)").arg(slot->name, slot->slotId));
        // Set before the answer, whichever way it is given. After the reload the slot must be gone
        // from the day's catch-up list.
        m_expectAnswered = slot->slotId;
        // A number is drawn for checkup slots only, because the && stops early for others. A meal
        // slot therefore leaves the generator untouched.
        const bool viaForm = slot->slotType == DaySlotType::checkup && m_rng() % 2 == 0;
        if (viaForm) {
            // The checkup's form, as the sheet opens it: one answer saved, then
            // the form closed and the slot settled.
            sheet->openCheckup(slot->slotId);
            CheckupFormModel* form =
                m_screens->checkupForm(m_day.get(), viewed(), slot->checkupSlotKey, [] {});
            if (!form)
                return fail("answer a catch-up slot", QStringLiteral("no checkup form"));
            // The form has to be shown before it takes a value. Saving runs in the background, so
            // the form is closed only once it is idle.
            form->appear();
            form->setValue(QStringLiteral("energy"), QStringLiteral("7"));
            form->saveAll();
            if (!waitUntil([&] { return form->isIdle(); }, kWaitMs))
                return fail("answer a catch-up slot", QStringLiteral("the form never saved"));
            // Closed first, released second, and not touched after that. The sheet does not learn
            // of the answer from the form here; settleCheckup() tells it.
            form->close();
            form->release();
            sheet->settleCheckup(slot->slotId);
            log(QStringLiteral("   answered in its form"));
        } else if (slot->slotType == DaySlotType::meal) {
            bool settled = false;
            CatchUpMealCardModel::Inputs inputs;
            inputs.slot = *slot;
            // The same entries decide further down whether the meal is confirmed or skipped.
            inputs.entries = sheet->entriesFor(*slot);
            inputs.date = viewed();
            // A plain pointer for the callbacks, since the sheet is held by a unique_ptr that
            // cannot be copied into them. The sheet lives until the end of this function.
            CatchUpSheetModel* model = sheet.get();
            const QString slotId = slot->slotId;
            inputs.onAnswered = [model, slotId, &settled](const QString& text,
                                                          CatchUpCards::Undo undo) {
                settled = true;
                model->recordAnswer(slotId, text, std::move(undo));
            };
            // The second way a card can finish: it settles the slot without a text or an undo.
            // Either callback ends the wait below.
            inputs.onSettled = [model, slotId, &settled] {
                settled = true;
                model->markAnswered(slotId);
            };
            auto card = sheet->makeMealCard(std::move(inputs));
            // With no entry left to confirm, "eaten as planned" would log nothing, so the meal is
            // skipped. Otherwise the planned entries are confirmed.
            if (CatchUpMealCardModel::idsToConfirm(sheet->entriesFor(*slot)).isEmpty()) {
                card->skipMeal();
                log(QStringLiteral("   skipped"));
            } else {
                card->confirmAsPlanned();
                log(QStringLiteral("   eaten as planned"));
            }
            if (!waitUntil([&] { return settled; }, kWaitMs))
                return fail("answer a catch-up slot", QStringLiteral("the card never settled"));
        } else {
            // A slot that is no meal, and no checkup chosen for its form, is skipped through the
            // sheet directly, without a card.
            await(QCoro::Task<>(sheet->skipCheckupSlot(slot->slotId)));
            log(QStringLiteral("   skipped"));
        }
        // Called once the answer has settled, as when the user closes the sheet.
        sheet->closed();
        return true;
    }

    bool setTargets() {
        // Whole grams: protein 120 to 199, carbs 150 to 299, fat 50 to 89. No kcal is typed.
        const int protein = 120 + int(m_rng() % 80);
        const int carbs = 150 + int(m_rng() % 150);
        const int fat = 50 + int(m_rng() % 40);
        log(QStringLiteral("   P %1 C %2 F %3").arg(protein).arg(carbs).arg(fat));
        bool saved = false;
        auto editor = m_services->profileScreens().editTargets(m_day.get(), viewed(),
                                                               [&saved] { saved = true; });
        // Comes before the typing, as in the app. The other way round, the day's present targets
        // could replace the new ones.
        editor->prefill();
        editor->setText(EditTargetsModel::Field::protein, QString::number(protein));
        editor->setText(EditTargetsModel::Field::carbs, QString::number(carbs));
        editor->setText(EditTargetsModel::Field::fat, QString::number(fat));
        await(QCoro::Task<>(editor->save()));
        if (!saved)
            return fail("set targets", QStringLiteral("the editor did not save"));
        // Stored as protein, carbs, fat. Both readers of this tuple unpack it in that order.
        m_expectTargets = {protein, carbs, fat};
        return true;
    }

    bool logWeight() {
        // Drawn in tenths of a kilogram, 700 to 759, which gives 70.0 to 75.9 kg and exactly the
        // one decimal the screens show.
        const double kg = (700 + int(m_rng() % 60)) / 10.0;
        log(QStringLiteral("   %1 kg").arg(kg, 0, 'f', 1));
        bool saved = false;
        std::unique_ptr<WeightQuickLogModel> sheet(m_services->health().makeWeightQuickLog(
            m_day.get(), viewed(), [&saved] { saved = true; }, nullptr));
        // Prefilled first, then overwritten with the drawn weight, for the same reason as in
        // setTargets().
        sheet->prefill();
        sheet->setText(QString::number(kg, 'f', 1));
        await(QCoro::Task<>(sheet->save()));
        if (!saved)
            return fail("log a weight", QStringLiteral("the weight was not saved"));
        // Compared with the header's weight after the reload, and only while today is the viewed
        // day.
        m_expectWeight = kg;
        return true;
    }

    // The day's training sheet, as the header opens it: one more type ticked,
    // then the sheet closed, which saves at once.
    bool logTraining() {
        // The picker may outlive this step when a wait fails.
        const auto saved = std::make_shared<bool>(false);
        // The flag is shared and captured by value, so a late callback still has something to
        // write to. The picker itself is given up with release(), which each way out of this
        // function calls once.
        TrainingPickerModel* picker = m_services->health().makeTrainingPicker(
            m_day.get(), viewed(), [saved] { *saved = true; }, nullptr);
        picker->appear();
        if (!waitUntil([&] { return picker->loaded(); }, kWaitMs)) {
            picker->release();
            return fail("log training", QStringLiteral("the training types never loaded"));
        }
        // Types already ticked are left out, so that the step adds something new.
        QList<TrainingTypeItem> open;
        for (const TrainingTypeItem& type : picker->types()) {
            if (!picker->selectedIds().contains(type.id))
                open.append(type);
        }
        // With all types logged there is nothing to add. The step still counts as done, and the
        // checks run on an unchanged day.
        if (open.isEmpty()) {
            picker->release();
            log(QStringLiteral("   every type is logged already"));
            return true;
        }
        const TrainingTypeItem type = open[int(m_rng() % quint32(open.size()))];
        log(QStringLiteral("   %1").arg(type.name));
        // Starts from the present selection because setSelectedIds() takes the whole set. Passing
        // the new id alone would untick what was logged before.
        QSet<QString> ids = picker->selectedIds();
        ids.insert(type.id);
        picker->setSelectedIds(ids);
        // Closing starts the save, so the wait comes after it, and the picker is released only
        // when the wait is over.
        picker->close();
        const bool done = waitUntil([&] { return *saved; }, kWaitMs);
        picker->release();
        return done ? true : fail("log training", QStringLiteral("the training was not saved"));
    }

    // A weigh-in the scale's outbox uploads: its route, its source, now.
    bool weighOnTheScale() {
        // From 70.0 to 84.9 kg, in tenths. No expected weight is noted for the header; the general
        // weight checks compare the screens with each other instead.
        const double kg = (700 + int(m_rng() % 150)) / 10.0;
        log(QStringLiteral("   %1 kg").arg(kg, 0, 'f', 1));
        LogWeightBody body;
        body.weightKg = kg;
        // Stamped with the walk's clock and not the machine's, so the weigh-in cannot lie after
        // the time the backend and the app believe it is.
        body.loggedAt = LogWeightBody::utcTimestamp(m_now);
        body.source = QStringLiteral("ble_scale");
        try {
            // There are two ways to fail: a failed request throws, while a refusal may arrive as
            // an ordinary reply with its error field set. Both end the walk.
            const ToolEnvelope<LogWeightResponse> envelope =
                await(m_services->api().request(Endpoints::logWeightFromScale(
                    body, QUuid::createUuid().toString(QUuid::WithoutBraces))));
            if (envelope.error)
                return fail("weigh on the scale", *envelope.error);
        } catch (const std::exception& error) {
            return fail("weigh on the scale", QString::fromUtf8(error.what()));
        }
        return true;
    }

    bool switchDay() {
        const int offset = int(m_rng() % 4) - 2; // two days back to one ahead
        // Drawing today again is allowed. It still rebuilds the queue through view(), so a pending
        // toast is lost.
        const QString day = dayAfter(offset == 0 ? 0 : offset);
        log(QStringLiteral("   to %1").arg(day));
        return view(day);
    }

    bool timePasses() {
        // Between 20 and 139 minutes.
        const int minutes = 20 + int(m_rng() % 120);
        QDateTime next = m_now.addSecs(qint64(minutes) * 60);
        // Keeps the walk inside one day. From 21:50, 139 minutes lead to 00:09, which is earlier
        // than 23:30 as a time, so the date has to be compared as well; the clock then stops at
        // 23:30.
        if (next.date() != m_now.date() || next.time() > QTime(23, 30))
            next = QDateTime(m_now.date(), QTime(23, 30));
        // Never a move backwards: the step is offered before 22:00 only, and the cap lies at
        // 23:30.
        moveClock(m_now.secsTo(next));
        log(QStringLiteral("   now %1").arg(m_now.toString(QStringLiteral("HH:mm"))));
        return true;
    }

    // The single place that moves time after the start. The walk, the backend and the app have to
    // move by the same amount, or they would disagree on which slots have passed and even on which
    // day is today.
    void moveClock(qint64 seconds) {
        m_now = m_now.addSecs(seconds);
        m_backend.advance(seconds);
        m_clock->set(m_now.toUTC());
    }

    // --- Invariants -------------------------------------------------------

    bool checkInvariants() {
        const DayState& s = state();
        const QString day = viewed();
        // The default locale is used both to build the header and to build the expected texts, so
        // digit grouping is the same on both sides.
        const QLocale locale;

        // The day's own totals are what its entries say was eaten.
        const Eaten eaten = eatenFromEntries(s);
        // Missing kcal count as 0, in line with an empty day for which eatenFromEntries() also
        // returns zeros.
        const qint64 eatenKcal = s.totals && s.totals->kcal ? *s.totals->kcal : 0;
        expect("eatenFromEntries", s.totals.has_value(), "the day has no totals");
        // One kcal of slack between the stored whole number and the sum over the entries, which is
        // rounded here once at the end.
        expect("eatenFromEntries", std::abs(eatenKcal - roundAway(eaten.kcal)) <= 1,
               QStringLiteral("totals say %1 kcal, the eaten entries %2")
                   .arg(eatenKcal)
                   .arg(eaten.kcal, 0, 'f', 1));
        if (s.totals) {
            // The slack of 0.11 g lets the stored totals be a tenth of a gram off the exact sum,
            // with a little room for floating point.
            expect("eatenFromEntries",
                   std::abs(s.totals->proteinG.value_or(0) - eaten.proteinG) < 0.11 &&
                       std::abs(s.totals->carbsG.value_or(0) - eaten.carbsG) < 0.11 &&
                       std::abs(s.totals->fatG.value_or(0) - eaten.fatG) < 0.11,
                   QStringLiteral("totals' grams differ from the eaten entries'"));
        }

        // The header: kcal and each macro left is the target minus what was
        // eaten; the target reads as the header formats it.
        const qint64 targetKcal = s.targets && s.targets->kcal ? *s.targets->kcal : 0;
        const ChatHeader::Display header =
            ChatHeader::derive({s, day, false, m_now.toUTC()}, locale);
        // The figure keeps its sign: a target of 2000 with 2150 eaten must give -150 here.
        expect("kcalLeft", header.kcalLeft == targetKcal - eatenKcal,
               QStringLiteral("the header shows %1 kcal left of %2 with %3 eaten")
                   .arg(header.kcalLeft)
                   .arg(targetKcal)
                   .arg(eatenKcal));
        // The text has no sign; the caption carries it. For -150 the header reads "150" and "kcal
        // over", and exactly on target it reads "0" and "kcal left".
        expect("kcalLeft",
               header.headline == locale.toString(std::abs(targetKcal - eatenKcal)) &&
                   header.caption == (targetKcal - eatenKcal < 0 ? QStringLiteral("kcal over")
                                                                 : QStringLiteral("kcal left")),
               QStringLiteral("the header reads \"%1 %2\"").arg(header.headline, header.caption));
        expect("headerTargets", header.target == QStringLiteral("/") + locale.toString(targetKcal),
               QStringLiteral("the header's target reads %1").arg(header.target.value_or("none")));
        // In the order of the header's bars: protein, fat, carbs. The arrays are matched to the
        // bars by index alone.
        const double targetGrams[3] = {s.targets ? s.targets->proteinG.value_or(0) : 0,
                                       s.targets ? s.targets->fatG.value_or(0) : 0,
                                       s.targets ? s.targets->carbsG.value_or(0) : 0};
        const double eatenGrams[3] = {eaten.proteinG, eaten.fatG, eaten.carbsG};
        // The result guards the loop, which would otherwise index bars that are not there.
        if (expect("macrosLeft", header.bars.size() == 3, "the header has no three macro bars")) {
            for (int i = 0; i < 3; ++i) {
                const MacroLeftBar::Fields& bar = header.bars[i];
                const MacroLeftBar::Display shown = MacroLeftBar::derive(bar, true);
                // Both numbers are rounded before subtracting, as a bar works with whole grams. A
                // target of 150 g with 40.6 g eaten leaves 150 - 41 = 109 g.
                const qint64 left = roundAway(targetGrams[i]) - roundAway(eatenGrams[i]);
                expect("headerTargets", bar.targetG == roundAway(targetGrams[i]),
                       QStringLiteral("%1 bar's target %2 for %3 g")
                           .arg(bar.label)
                           .arg(bar.targetG)
                           .arg(targetGrams[i]));
                // chopped(1) takes the one-letter unit off the amount so that the rest can be read
                // as a number. The amount has no sign, and the word tells left from over; exactly
                // zero counts as left. The word is checked against the bar's own values, so the
                // gram of slack cannot turn it around.
                expect(
                    "macrosLeft",
                    std::abs(bar.valueG - roundAway(eatenGrams[i])) <= 1 &&
                        std::abs(shown.amountText.chopped(1).toLongLong() - std::abs(left)) <= 1 &&
                        shown.wordText == (bar.targetG - bar.valueG >= 0 ? QStringLiteral("left")
                                                                         : QStringLiteral("over")),
                    QStringLiteral("%1 bar shows %2 %3 with %4 g eaten of %5 g")
                        .arg(bar.label, shown.amountText, shown.wordText)
                        .arg(eatenGrams[i], 0, 'f', 1)
                        .arg(targetGrams[i]));
            }
        }

        checkSlots(s, day);
        checkBanner(s, day);
        checkDrawerRow(s, day, header);
        checkWeekRow(s, day);
        checkAccountSheet(s);
        checkWeight(s, day, header);
        checkCardSaysWhatItDid(s);
        checkWeighInLabels();
        // Must run before checkExpectations(), which clears the typed targets when it has compared
        // them.
        checkTargetsAsSet(header);
        checkExpectations(s);
        checkSavedPlanLanded(s);
        checkWeekSettled(s, day);
        // Looks at the recorded failure and not at the single results, so breaches that are merely
        // noted as known do not stop the walk.
        return m_failure.isEmpty();
    }

    // --- Saved plans and the settled week ---------------------------------

    // The meals of the viewed day a plan can no longer fill: those with
    // something eaten, those whose slot was skipped, and the meal before
    // training once no training slot is still ahead (done, skipped, or none;
    // a stretch, a slot narrowed to the "Mobility" category, is none).
    QSet<QString> closedMeals(const DayState& s) const {
        // Names are trimmed and in lower case; anyone who looks something up in this set has to
        // bring it to the same form.
        QSet<QString> closed;
        // One eaten entry closes its meal, even if others planned for it are still open. An entry
        // without a meal closes nothing.
        for (const DayPlanEntry& entry : s.plan ? s.plan->entries : QList<DayPlanEntry>()) {
            if (entry.verified && entry.mealType)
                closed.insert(entry.mealType->trimmed().toLower());
        }
        bool trainingAhead = false;
        for (const DaySlotInstance& slot : s.slots_.value_or(QList<DaySlotInstance>())) {
            if (slot.state == DaySlotState::skipped && slot.mealType)
                closed.insert(slot.mealType->trimmed().toLower());
            const bool stretch = slot.trainingBinding &&
                                 slot.trainingBinding->kind == DayTrainingBindingKind::category &&
                                 slot.trainingBinding->value == QStringLiteral("Mobility");
            // One waiting training is enough to keep the meal before it open. A Mobility slot does
            // not count, so a day with nothing but a stretch ahead has that meal closed.
            trainingAhead = trainingAhead || (slot.slotType == DaySlotType::training &&
                                              slot.state == DaySlotState::upcoming && !stretch);
        }
        if (!trainingAhead)
            closed.insert(QStringLiteral("pre-workout"));
        return closed;
    }

    // Before the card saves a proposal: every food it proposes for a meal
    // still open then is to be in the day afterwards, with its amount (and
    // eaten, for "Mark all as eaten"). A card whose plan was saved before
    // sends nothing again.
    void expectPlanLands(const Proposal& proposal, bool eaten) {
        // Cleared first, so that a plan with a record already leaves no expectation behind.
        m_expectLanded.reset();
        if (m_chat->cards().records().contains(proposal.callId))
            return;
        const QSet<QString> closed = closedMeals(state());
        PlanLanding landing{proposal.callId, {}, eaten};
        // A proposed meal without a type or a food id could not be found again among the entries,
        // so nothing is expected of it. Meals closed by now are left out too, since the save need
        // not bring them.
        for (const ProposeMealPlanOutput::Meal& meal : proposal.plan.meals) {
            if (meal.mealType && meal.foodId &&
                !closed.contains(meal.mealType->trimmed().toLower()))
                landing.meals.append(meal);
        }
        m_expectLanded = landing;
    }

    // "plan my day" answered without a plan: every meal it plans is eaten
    // or skipped already.
    void expectNothingOpenToPlan() {
        const QSet<QString> closed = closedMeals(state());
        // "snack" is not in the list: a walk can log one, but a reply without a plan is not held
        // to it.
        for (const char* meal : {"breakfast", "pre-workout", "lunch", "dinner"}) {
            expect("planProposesOpenMeals", closed.contains(QLatin1String(meal)),
                   QStringLiteral("\"plan my day\" proposed nothing with %1 still open")
                       .arg(QLatin1String(meal)));
        }
        log(QStringLiteral("   nothing open to plan"));
    }

    void checkSavedPlanLanded(const DayState& s) {
        if (!m_expectLanded)
            return;
        // Copied and cleared at once, so the expectation counts for one check and is gone even
        // when the save turns out to have failed.
        const PlanLanding landing = *m_expectLanded;
        m_expectLanded.reset();
        const auto record = m_chat->cards().records().constFind(landing.callId);
        if (record == m_chat->cards().records().constEnd() ||
            record->status != CardActionRecord::Status::done)
            return; // the save failed: nothing was to land
        // An entry may stand for one proposed meal only. If a plan holds 100 g of the same food
        // twice for lunch, two such entries must be on the day.
        QSet<QString> matched;
        for (const ProposeMealPlanOutput::Meal& meal : landing.meals) {
            bool landed = false;
            for (const DayPlanEntry& entry : s.plan ? s.plan->entries : QList<DayPlanEntry>()) {
                // Amounts are compared in whole grams, so 79.6 planned and 80 stored match. An
                // entry already eaten is fine after a plain save, whereas "Mark all as eaten"
                // demands it.
                if (landed || matched.contains(entry.id) || entry.food.id != meal.foodId ||
                    !sameMeal(entry.mealType, meal.mealType) || !entry.amountG ||
                    roundAway(*entry.amountG) != roundAway(meal.amountG) ||
                    (landing.eaten && !entry.verified))
                    continue;
                matched.insert(entry.id);
                landed = true;
            }
            expect("savedPlanLands", landed,
                   QStringLiteral("the saved plan's %1 g of %2 for %3 is not in the day%4")
                       .arg(meal.amountG)
                       .arg(meal.foodId.value_or("-"), meal.mealType.value_or("-"),
                            landing.eaten ? QStringLiteral(" as eaten") : QString()));
        }
    }

    // The week reads each day's settled flag as the day does, and every past
    // day of the streak's run is settled, so "Days settled" never counts
    // fewer days than the streak has in a row within the week.
    void checkWeekSettled(const DayState& s, const QString& day) {
        const WeekViewModel::Fields week = m_week->fields();
        int pastRunDays = 0;
        // Stays an invalid date when there has been no perfect day; no row is then taken to be in
        // the streak.
        const QDate lastPerfect =
            s.streak.lastPerfectDate
                ? QDate::fromString(*s.streak.lastPerfectDate, QStringLiteral("yyyy-MM-dd"))
                : QDate();
        for (const WeekDayRow& row : week.rows) {
            if (row.date == day)
                expect("weekSettled",
                       row.daySettled.value_or(false) == s.daySettled.value_or(false),
                       QStringLiteral("the week reads %1 %2, the day %3")
                           .arg(row.date, row.daySettled.value_or(false) ? "settled" : "open",
                                s.daySettled.value_or(false) ? "settled" : "open"));
            const QDate date = QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd"));
            // A streak of 3 covers the last perfect day and the two before it: their distances are
            // 0, 1 and 2, all below 3.
            const bool inRun = s.streak.current > 0 && lastPerfect.isValid() &&
                               date <= lastPerfect && date.daysTo(lastPerfect) < s.streak.current;
            // Today and later days are left out of the count, as the rule concerns past days.
            if (!inRun || row.date >= today())
                continue;
            ++pastRunDays;
            expect("weekSettled", row.daySettled.value_or(false),
                   QStringLiteral("%1 counts in the streak of %2 but the week reads it open")
                       .arg(row.date)
                       .arg(s.streak.current));
        }
        // Settled days outside the streak may raise the count, so the streak gives a lower bound
        // and the week's length the upper one.
        expect("weekSettled", week.settledCount >= pastRunDays && week.settledCount <= 7,
               QStringLiteral("the week counts %1 of 7 settled with %2 past days of the streak")
                   .arg(week.settledCount)
                   .arg(pastRunDays));
    }

    void checkSlots(const DayState& s, const QString& day) {
        const QList<DaySlotInstance> slotList = s.slots_.value_or(QList<DaySlotInstance>());
        const QList<DaySlotInstance> catchUp = s.catchUpSlots.value_or(QList<DaySlotInstance>());
        const SlotQueue& queue = m_queue->queue();
        int active = 0;
        for (const SlotQueue::Row& row : queue.rows) {
            const bool isActive = row.kind == SlotQueue::RowKind::activeOpen ||
                                  row.kind == SlotQueue::RowKind::activeCheckupHeader;
            // Two kinds of row stand for "up next", an open card and a checkup's header. Both are
            // counted together, since no more than one slot may be active.
            if (isActive) {
                ++active;
                expect("oneUpNext", row.slot.state != DaySlotState::done,
                       QStringLiteral("%1 is up next although it is done").arg(row.slot.name));
            }
            // A meal whose entries are all eaten is answered, never up next or
            // later.
            bool allEaten = row.slot.slotType == DaySlotType::meal && !row.entries.isEmpty();
            // The flag starts false for a meal without entries. Otherwise this loop would have
            // nothing to object to, and an empty meal would pass as eaten.
            for (const DayPlanEntry& entry : row.entries)
                allEaten = allEaten && entry.verified;
            if (allEaten) {
                expect("eatenMealAnswered",
                       row.kind == SlotQueue::RowKind::answered &&
                           row.slot.state != DaySlotState::upcoming,
                       QStringLiteral("%1 has every entry eaten but shows %2 (%3)")
                           .arg(row.slot.name,
                                row.kind == SlotQueue::RowKind::later ? "as a later row"
                                : isActive                            ? "up next"
                                                                      : "answered",
                                slotStateText(row.slot.state)));
            }
            if (row.slot.state == DaySlotState::skipped) {
                expect("skippedShowsSkipped", row.kind == SlotQueue::RowKind::answered,
                       QStringLiteral("skipped %1 is not an answered row").arg(row.slot.name));
            }
        }
        expect("oneUpNext", active <= 1, QStringLiteral("%1 slots are up next").arg(active));

        // A day that is not past is settled only with every slot answered.
        if (day >= today() && s.daySettled.value_or(false)) {
            // Skipped counts as answered here, just like done. Past days are not held to this
            // rule.
            for (const DaySlotInstance& slot : slotList) {
                expect("settledMeansAnswered",
                       slot.state == DaySlotState::done || slot.state == DaySlotState::skipped,
                       QStringLiteral("the day is settled with %1 %2")
                           .arg(slot.name, slotStateText(slot.state)));
            }
        }

        for (const DaySlotInstance& slot : slotList) {
            if (slot.state != DaySlotState::skipped)
                continue;
            // A skip is an answer, so the slot must not be asked about again in the catch-up list.
            for (const DaySlotInstance& waiting : catchUp) {
                expect("skippedShowsSkipped", waiting.slotId != slot.slotId,
                       QStringLiteral("skipped %1 waits for catch-up").arg(slot.name));
            }
            // The entry check below concerns meals; a skipped checkup or training has no entries
            // to look for.
            if (slot.slotType != DaySlotType::meal || !s.plan)
                continue;
            // Nothing eaten counts for a skipped meal. (What was only planned
            // there before the skip may stay: an undo brings the meal back.)
            for (const DayPlanEntry& entry : s.plan->entries) {
                expect("skippedContributesNothing",
                       !entry.verified || !sameMeal(entry.mealType, slot.mealType),
                       QStringLiteral("skipped %1 holds eaten %2").arg(slot.name, entry.food.name));
            }
        }
    }

    void checkBanner(const DayState& s, const QString& day) {
        if (day != today())
            return;
        // The day's past slots still unanswered, by the shared clock.
        const QString nowTime = m_now.time().toString(QStringLiteral("HH:mm"));
        int unanswered = 0;
        QStringList names;
        // The times are zero-padded hours and minutes, so comparing them as text is comparing them
        // by time: "09:05" comes before "14:30". A slot due this very minute counts, and one
        // without a usual time does not.
        for (const DaySlotInstance& slot : s.slots_.value_or(QList<DaySlotInstance>())) {
            if (slot.state == DaySlotState::upcoming && slot.usualTime &&
                *slot.usualTime <= nowTime) {
                ++unanswered;
                names.append(slot.name);
            }
        }
        const DayScreenModel::Fields fields = m_screen->fields();
        // The count means something only while the banner is shown; a hidden banner counts as 0.
        const int shown = fields.catchUpBanner ? fields.catchUpCount : 0;
        const bool settled = s.daySettled.value_or(false);
        // A settled day shows no banner, whatever the slots say. Otherwise the number must match
        // the slots exactly, without slack.
        expect("bannerCount", settled ? shown == 0 : shown == unanswered,
               QStringLiteral("the banner counts %1 waiting; the day has %2 past unanswered (%3)")
                   .arg(shown)
                   .arg(unanswered)
                   .arg(names.join(QStringLiteral(", "))));
    }

    void checkDrawerRow(const DayState& s, const QString& day, const ChatHeader::Display& header) {
        const ChatHistoryStore::DayRow* found = nullptr;
        for (const ChatHistoryStore::DayRow& row : m_services->chatHistory().rows()) {
            if (row.threadLocalDate == day)
                found = &row;
        }
        // Today and past days must have a row; its absence is reported further down.
        if (day > today() && !found)
            return; // a future day nobody planned has no row
        if (found && found->isPlaceholder)
            return; // a day without a chat shows no figures
        if (!expect("drawerRow", found != nullptr, QStringLiteral("the drawer has no row")))
            return;
        const DrawerDayRow::Display row =
            DrawerDayRow::derive({*found, true, false, false, m_now.toUTC()}, m_now.toUTC());
        const qint64 kcal = s.totals && s.totals->kcal ? *s.totals->kcal : 0;
        // Rounded for the visible text: 82.7 g reads "83p", while the spoken name checked below
        // has "P 82 " for the same day.
        const QString protein =
            QStringLiteral("%1p").arg(roundAway(s.totals ? s.totals->proteinG.value_or(0) : 0));
        expect("drawerRow",
               row.kcal == QStringLiteral("%1 kcal").arg(kcal) && row.protein == protein,
               QStringLiteral("the drawer row reads %1 %2; the day %3 kcal %4")
                   .arg(row.protein.value_or("-"), row.kcal.value_or("-"))
                   .arg(kcal)
                   .arg(protein));
        // The spoken summary truncates the grams.
        expect("drawerRow",
               row.accessibleName.contains(QStringLiteral("P %1 ").arg(
                   qint64(s.totals ? s.totals->proteinG.value_or(0) : 0))),
               QStringLiteral("the drawer row says \"%1\"").arg(row.accessibleName));
        // The row's own data is compared here, not a text. Both sides must have targets at all, so
        // a row that lost them fails.
        expect("drawerRow", found->targets && s.targets && found->targets->kcal == s.targets->kcal,
               QStringLiteral("the drawer row's target differs from the day's"));
        Q_UNUSED(header);
    }

    void checkWeekRow(const DayState& s, const QString& day) {
        const WeekViewModel::Fields week = m_week->fields();
        const WeekDayRow* found = nullptr;
        for (const WeekDayRow& row : week.rows) {
            if (row.date == day)
                found = &row;
        }
        if (!expect("weekRow", found != nullptr, QStringLiteral("the week has no row for the day")))
            return;
        // A missing figure stays missing and is not turned into 0. The week row must then have
        // none either, since a day with nothing known differs from a day with 0 kcal.
        const std::optional<double> kcal = s.totals && s.totals->kcal
                                               ? std::optional<double>(double(*s.totals->kcal))
                                               : std::nullopt;
        const std::optional<double> target = s.targets && s.targets->kcal
                                                 ? std::optional<double>(double(*s.targets->kcal))
                                                 : std::nullopt;
        expect("weekRow", found->kcal == kcal && found->kcalTarget == target,
               QStringLiteral("the week row has %1 of %2 kcal")
                   .arg(found->kcal.value_or(-1))
                   .arg(found->kcalTarget.value_or(-1)));
        // The expected state is worked out afresh from the day's totals and targets, so a row with
        // an outdated state is noticed.
        expect("weekRow", found->hitState == DayState::evaluateHitState(s.totals, s.targets),
               QStringLiteral("the week row's hit state differs from the day's"));
        // Without a figure there is no number the spoken label would have to name.
        if (kcal) {
            const QString label = WeekBarColumn::accessibilityLabel(*found);
            expect("weekRow", label.contains(QStringLiteral("%1 kcal").arg(qint64(*kcal))),
                   QStringLiteral("the week bar says \"%1\"").arg(label));
        }
    }

    void checkAccountSheet(const DayState& s) {
        const QList<AccountSheetModel::TargetRow> rows = m_account->fields().targets;
        // The result guards the rows indexed below. The order is protein, fat, carbs, then
        // calories.
        if (!expect("accountSheet", rows.size() == 4, "the account sheet has no four targets"))
            return;
        // The sheet truncates the grams and shows the kcal as they are.
        const double grams[3] = {s.targets ? s.targets->proteinG.value_or(0) : 0,
                                 s.targets ? s.targets->fatG.value_or(0) : 0,
                                 s.targets ? s.targets->carbsG.value_or(0) : 0};
        // A target of 129.9 g reads "129 g" here but 130 in the header, so the two cannot be
        // checked with the same rounding.
        for (int i = 0; i < 3; ++i) {
            expect("accountSheet", rows[i].text == QStringLiteral("%1 g").arg(qint64(grams[i])),
                   QStringLiteral("%1 reads %2 for %3 g")
                       .arg(rows[i].label, rows[i].text)
                       .arg(grams[i]));
        }
        const qint64 kcal = s.targets && s.targets->kcal ? *s.targets->kcal : 0;
        expect("accountSheet", rows[3].text == QStringLiteral("%1 kcal").arg(kcal),
               QStringLiteral("Calories reads %1 for %2").arg(rows[3].text).arg(kcal));
    }

    void checkWeight(const DayState& s, const QString& day, const ChatHeader::Display& header) {
        if (s.latestWeight) {
            const QDateTime at = QDateTime::fromString(s.latestWeight->loggedAt, Qt::ISODate);
            // A timestamp that cannot be read passes, as there is nothing to compare. The limit is
            // the walk's clock, which the backend shares.
            expect("weighInNotInFuture", !at.isValid() || at <= m_now,
                   QStringLiteral("the latest weigh-in was logged at %1, after now (%2)")
                       .arg(at.toLocalTime().toString(Qt::ISODate), m_now.toString(Qt::ISODate)));
        }
        // The drawer row and the header name the same weight for the day.
        for (const ChatHistoryStore::DayRow& row : m_services->chatHistory().rows()) {
            // Days without a weight in the drawer are passed over; the header alone gives nothing
            // to compare with.
            if (row.threadLocalDate != day || !row.weightKg)
                continue;
            // One decimal and always a point, whatever the locale, because asprintf does not
            // localise numbers.
            const QString drawer = QString::asprintf("%.1f kg", *row.weightKg);
            expect("weightShown", header.weightText == drawer,
                   QStringLiteral("the header shows %1, the drawer %2")
                       .arg(header.weightText, drawer));
        }
    }

    // A plan card that says "Saved" or "Marked as eaten" did so: the entries
    // its action reports are on the day, and eaten after "Mark all as eaten".
    void checkCardSaysWhatItDid(const DayState& s) {
        if (!m_cardToCheck)
            return;
        // Takes the id and clears the member in one go, so the card is checked once, right after
        // its own step.
        const QString callId = *std::exchange(m_cardToCheck, std::nullopt);
        const QMap<QString, CardActionRecord>& records = m_chat->cards().records();
        const CardActionRecord record = records.value(callId);
        // Derives the card's state the way the chat does, from the last finished action and from
        // whether all the day's entries are eaten.
        const AssistantPartDispatch::ProposedPlanState state =
            AssistantPartDispatch::proposedPlanState(
                AssistantPartDispatch::doneActionType(records, callId),
                [this] { return m_day->allPlanEntriesVerified(); });
        // All buttons are allowed, so that the text of the save button depends on the state alone.
        MealPlanCard::Fields fields;
        fields.canCommit = fields.canCommitAndEat = fields.canDiscard = true;
        fields.isSaved = state.isSaved;
        fields.isEaten = state.isEaten;
        fields.isDiscarded = state.isDiscarded;
        const bool saysSaved = MealPlanCard::derive(fields).saveText == QStringLiteral("Saved");
        // The button settles on its record: done is eaten, failed is idle.
        const bool saysEaten =
            state.isEaten || (record.type == toString(CardActionType::commitAndEat) &&
                              record.status == CardActionRecord::Status::done);
        // A failed action claims nothing, and a record without entry ids names nothing to look
        // for.
        if ((!saysSaved && !saysEaten) || !record.entryIds)
            return;
        // Entries of the record may have gone since (deleted, or left out by
        // a later plan); what is left must hold at least one, all eaten
        // after "Mark all as eaten".
        QHash<QString, bool> onDay; // entry id -> eaten
        for (const DayPlanEntry& entry : s.plan ? s.plan->entries : QList<DayPlanEntry>())
            onDay.insert(entry.id, entry.verified);
        // Ids still on the day are counted in left, and eaten counts those among them that are
        // eaten; an id that is gone adds 0 to both. With three ids, one deleted and two eaten,
        // both are 2 and the check holds.
        qsizetype left = 0, eaten = 0;
        for (const QString& id : *record.entryIds) {
            left += onDay.contains(id);
            eaten += onDay.value(id);
        }
        expect("cardSaysWhatItDid", left > 0,
               QStringLiteral("the plan card says \"%1\" but none of its %2 entries is on the day")
                   .arg(saysEaten ? "Marked as eaten" : "Saved")
                   .arg(record.entryIds->size()));
        // Asked only after "Mark all as eaten". A plan merely saved can also read as eaten once
        // the whole day is, and makes no promise about its own entries.
        if (saysEaten && record.type == toString(CardActionType::commitAndEat))
            expect("cardSaysWhatItDid", eaten == left,
                   QStringLiteral("the plan card says \"Marked as eaten\" with %1 of its %2 "
                                  "entries on the day not eaten")
                       .arg(left - eaten)
                       .arg(left));
    }

    // The row says "Latest" over the day's lowest weight with the badge of
    // the most recent weigh-in; the trend's "LATEST" line is there for a
    // typed or an imported latest weigh-in, and for no other.
    void checkWeighInLabels() {
        const WeightTrendRowModel row(m_day.get());
        // Before the first weigh-in the row has neither caption nor badge to check.
        if (row.hasWeights()) {
            // Finds the most recent weigh-in by its parsed time, independently of the row. Times
            // that cannot be read are left out, and of two equal times the first is kept.
            std::optional<DayState::WeightSample> latest;
            QDateTime latestAt;
            for (const DayState::WeightSample& sample : row.recentSamples()) {
                const auto at = parseWeightDate(sample.loggedAt);
                if (at && (!latest || *at > latestAt)) {
                    latest = sample;
                    latestAt = *at;
                }
            }
            expect("weighInLabels", row.captionText() == QStringLiteral("Latest"),
                   QStringLiteral("the row's caption is \"%1\"").arg(row.captionText()));
            expect("weighInLabels", latest && row.latestSource() == latest->source,
                   QStringLiteral("the row's badge (%1) is not that of the most recent weigh-in")
                       .arg(row.latestSource().value_or("none")));
        }
        const std::unique_ptr<WeightTrendModel> trend(
            m_services->health().makeWeightTrend(m_day.get(), nullptr));
        // Missing both when there is no weigh-in and when the latest one names no source; the line
        // must be absent either way.
        const std::optional<QString> source =
            trend->latest() ? trend->latest()->source : std::nullopt;
        const bool lined = source && (*source == QLatin1String("manual") ||
                                      *source == QLatin1String("apple_health"));
        // For a weigh-in from "ble_scale", lined is false and the trend must report no source at
        // all.
        expect("weighInLabels", trend->latestSource() == (lined ? source : std::nullopt),
               QStringLiteral("the trend's LATEST line is wrong for the latest weigh-in (%1)")
                   .arg(source.value_or("none")));
    }

    // Targets the user typed read as typed wherever a target is shown.
    void checkTargetsAsSet(const ChatHeader::Display& header) {
        if (!m_expectTargets)
            return;
        // Unpacked as stored, then put in the order the screens use on the next line.
        const auto [p, c, f] = *m_expectTargets;
        const int typed[3] = {p, f, c}; // the screens' order: protein, fat, carbs
        const QList<AccountSheetModel::TargetRow> rows = m_account->fields().targets;
        for (int i = 0; i < 3; ++i) {
            // Exact, without slack. If 137 were stored as 136.8, the account sheet would cut it to
            // "136 g" and the check would fail. The size tests keep a short list from being
            // indexed.
            expect("targetsAsSet",
                   rows.size() > i && rows[i].text == QStringLiteral("%1 g").arg(typed[i]),
                   QStringLiteral("the account sheet reads %1 for %2 g typed")
                       .arg(rows.size() > i ? rows[i].text : QStringLiteral("nothing"))
                       .arg(typed[i]));
            expect("targetsAsSet", header.bars.size() > i && header.bars[i].targetG == typed[i],
                   QStringLiteral("the header's bar %1 has the target %2 for %3 g typed")
                       .arg(i)
                       .arg(header.bars.size() > i ? header.bars[i].targetG : -1)
                       .arg(typed[i]));
        }
    }

    void checkExpectations(const DayState& s) {
        // Gives nothing for an unknown id, so a slot that vanished from the day fails the skip
        // check too.
        auto slotById = [&](const QString& id) -> std::optional<DaySlotInstance> {
            for (const DaySlotInstance& slot : s.slots_.value_or(QList<DaySlotInstance>())) {
                if (slot.slotId == id)
                    return slot;
            }
            return std::nullopt;
        };
        // Each expectation is set by an action and cleared after this one look, so a later step
        // may change the same thing freely.
        if (m_expectSkipped) {
            const auto slot = slotById(*m_expectSkipped);
            expect("skipTakesEffect", slot && slot->state == DaySlotState::skipped,
                   QStringLiteral("%1 is not skipped after its skip").arg(*m_expectSkipped));
            m_expectSkipped.reset();
        }
        // An entry that is gone fails as well as one still open: the flag turns true only when the
        // id is found and eaten.
        for (const QString& id : std::as_const(m_expectVerified)) {
            bool eaten = false;
            for (const DayPlanEntry& entry : s.plan ? s.plan->entries : QList<DayPlanEntry>())
                eaten = eaten || (entry.id == id && entry.verified);
            expect("markEatenTakesEffect", eaten,
                   QStringLiteral("entry %1 is not eaten after \"I ate this\"").arg(id));
        }
        m_expectVerified.clear();
        if (m_expectAnswered) {
            // An empty or missing list is fine; the answered slot just must not be in it.
            for (const DaySlotInstance& slot : s.catchUpSlots.value_or(QList<DaySlotInstance>())) {
                expect(
                    "answeredLeavesCatchUp", slot.slotId != *m_expectAnswered,
                    QStringLiteral("%1 still waits for catch-up after its answer").arg(slot.name));
            }
            m_expectAnswered.reset();
        }
        if (m_expectTargets) {
            const auto [p, c, f] = *m_expectTargets;
            // Compared exactly as doubles. The typed values are whole numbers, which a double
            // holds without loss.
            expect("targetsStored",
                   s.targets && s.targets->proteinG == double(p) &&
                       s.targets->carbsG == double(c) && s.targets->fatG == double(f),
                   QStringLiteral("the day's targets are not the %1/%2/%3 g just saved")
                       .arg(p)
                       .arg(c)
                       .arg(f));
            m_expectTargets.reset();
        }
        if (m_expectWeight) {
            // A weight logged for another day is not compared here. It is still cleared below, so
            // that it cannot turn up as an expectation when the walk returns to today.
            if (viewed() == today()) {
                const QString text = QString::asprintf("%.1f kg", *m_expectWeight);
                const ChatHeader::Display header =
                    ChatHeader::derive({s, viewed(), false, m_now.toUTC()});
                expect("weightShown", header.weightText == text,
                       QStringLiteral("the header shows %1 after logging %2")
                           .arg(header.weightText, text));
            }
            m_expectWeight.reset();
        }
    }

    // --- Reporting --------------------------------------------------------

    // Records a breach; a breach of an invariant awaiting its fix is kept
    // apart and does not fail the walk.
    bool expect(const QString& invariant, bool holds, const QString& what) {
        // The result is passed back so that a caller can use a check as a guard. A known breach
        // returns false too, although it does not fail the walk.
        if (holds)
            return true;
        const QString line = QStringLiteral("[%1] %2").arg(invariant, what);
        // Looks at whether the variable exists and not at its value, so setting it to 0 switches
        // the strict mode on as well.
        if (kAwaitingFix.contains(invariant) &&
            !qEnvironmentVariableIsSet("KOLVANE_DAY_AGREEMENT_STRICT")) {
            if (!m_known.contains(line))
                m_known.append(line);
            return false;
        }
        // The first breach is kept and later ones of the same pass are dropped, so the message
        // names what was found first.
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("after %1: %2").arg(m_stepName, line);
        return false;
    }

    bool fail(const char* where, const QString& what) {
        // Returns false in every case, so an action can report and leave in one statement. Unlike
        // expect(), it knows no exceptions for known faults.
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("%1: %2").arg(QLatin1String(where), what);
        return false;
    }

    void log(const QString& line) { m_steps.append(line); }

    quint32 m_seed;
    // The only source of chance in a walk. An extra draw anywhere shifts every draw after it, and
    // with that the meaning of existing seeds.
    std::mt19937 m_rng;
    // Declared before the services, so it is set up before them and removed after them.
    AppDataSandbox m_sandbox;
    RunningBackend m_backend{QString(), /*seedDemoDays=*/true, /*toolDisplayCards=*/true};
    // The walk's time in local terms, from which today() is derived; the app's clock is given the
    // same instant in UTC.
    QDateTime m_now;
    // Owned by the services, so it must not be used once they are gone.
    ManualClock* m_clock = nullptr;
    std::unique_ptr<AppServices> m_services;
    // Declared before the screens that are given its address, so that it outlives them.
    TimerScheduler m_timers;
    std::unique_ptr<DayScreens> m_screens;
    std::unique_ptr<DayStateStore> m_day;
    std::unique_ptr<ChatStreamingStore> m_chat;
    std::unique_ptr<AppDayScreenHost> m_host;
    std::unique_ptr<DayScreenModel> m_screen;
    std::unique_ptr<AccountSheetModel> m_account;
    // One for the viewed day, replaced in view(), and kept across steps on the same day so that
    // its toast can still be undone.
    std::unique_ptr<SlotQueueModel> m_queue;
    std::unique_ptr<WeekViewModel> m_week;

    // From here to m_cardToCheck: what the last action promised. An action sets it, and the checks
    // after the reload read and clear it.
    std::optional<QString> m_expectSkipped;
    QStringList m_expectVerified;
    std::optional<QString> m_expectAnswered;
    std::optional<std::tuple<int, int, int>> m_expectTargets;
    std::optional<double> m_expectWeight;
    // What a saved plan should bring into the day. eaten tells "Mark all as eaten" from a plain
    // save.
    struct PlanLanding {
        QString callId;
        QList<ProposeMealPlanOutput::Meal> meals;
        bool eaten = false;
    };
    std::optional<PlanLanding> m_expectLanded;
    std::optional<QString> m_cardToCheck;

    // Starts as "start" so that a breach found before the first step still names where it came
    // from.
    QString m_stepName = QStringLiteral("start");
    QStringList m_steps;
    // Known breaches without repeats, since the same one tends to be found again after each step.
    QStringList m_known;
    QString m_failure;
};

TEST(DayAgreementTest, EveryScreenShowsTheSameDayAfterEveryStep) {
    // CI walks two short seeded days; a longer run sets the variables.
    const quint32 firstSeed = quint32(envInt("KOLVANE_DAY_AGREEMENT_SEED", 1));
    // With the defaults, seeds 1 and 2 are walked for ten steps each.
    const int runs = envInt("KOLVANE_DAY_AGREEMENT_RUNS", 2);
    const int steps = envInt("KOLVANE_DAY_AGREEMENT_STEPS", 10);
    QStringList known;
    for (int run = 0; run < runs; ++run) {
        const quint32 seed = firstSeed + quint32(run);
        // Lives for one turn of the loop, so the app, the backend and the account of one walk are
        // gone before the next begins.
        DayWalk walk(seed);
        bool ok = walk.start();
        // Steps count from 1, as they appear in the log. The loop ends at the first step that
        // fails, since the later ones would start from a day already wrong.
        for (int i = 1; ok && i <= steps; ++i)
            ok = walk.step(i);
        // Breaches are gathered over all walks and named once, however many seeds meet them.
        for (const QString& line : walk.knownBreaches()) {
            if (!known.contains(line))
                known.append(line);
        }
        if (!ok) {
            // The replay line names this walk's own seed with a single run, so the walks before it
            // need not be repeated. The number of steps is kept so that the replay gets as far as
            // the failure.
            ADD_FAILURE() << "seed " << seed << ": " << walk.failure().toStdString()
                          << "\nsteps:\n  " << walk.steps().join("\n  ").toStdString()
                          << "\nreplay: KOLVANE_DAY_AGREEMENT_SEED=" << seed
                          << " KOLVANE_DAY_AGREEMENT_RUNS=1 KOLVANE_DAY_AGREEMENT_STEPS=" << steps
                          << " QT_QPA_PLATFORM=offscreen tests/LocalBackend_DayAgreementTest";
            return;
        }
    }
    // Printed without failing the test, so that known faults stay visible in the output of a
    // passing run.
    if (!known.isEmpty())
        std::fprintf(stderr, "known breaches awaiting a fix:\n  %s\n",
                     qPrintable(known.join(QStringLiteral("\n  "))));
}

} // namespace
