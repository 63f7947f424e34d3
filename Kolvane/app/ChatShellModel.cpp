/*
 * Keeps the day, chat and auth stores in step while the shell is on screen: their signals come in
 * here and calls to the same stores go out, so the model itself keeps little beyond a few flags.
 * The viewed date lives in AppStore, and a change of it reloads the day and then the chat.
 * appear() makes the connections and the first load, and the weight sync has to be set by then to
 * be followed at all. Finished tools lead to the first-meal check, ended turns to the unread mark.
 */
#include "app/ChatShellModel.h"

#include "app/state/AppStore.h"
#include "auth/AuthCoordinator.h"
#include "chat/ChatStreamingStore.h"
#include "day/CoachMarkStore.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "health/HealthWeightSyncStore.h"
#include "shell/SheetRequests.h"

#include <QPointer>

ChatShellModel::ChatShellModel(AuthCoordinator& auth, AppStore& app, ChatStreamingStore& chat,
                               DayStateStore& dayState, QObject* parent)
    : QObject(parent)
    , m_auth(&auth)
    , m_app(&app)
    , m_chat(&chat)
    , m_dayState(&dayState) {}

ChatShellModel::~ChatShellModel() = default;

// A scheduler passed in stays the caller's; only the fallback timer is owned here. With neither
// tips nor scheduler m_scheduler stays null, which checkFirstLog() tolerates because it returns on
// null tips before it would schedule.
void ChatShellModel::setCoachMarks(CoachMarkStore* coachMarks, DelayScheduler* scheduler) {
    m_coachMarks = coachMarks;
    m_scheduler = scheduler;
    if (!m_scheduler && coachMarks) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
}

void ChatShellModel::appear() {
    // A second pass would connect each signal again, and one change would then be handled twice.
    if (m_appeared)
        return;
    m_appeared = true;
    // Gives inFlightChanged() its starting value, so a turn already running when the shell appears
    // still counts as ended when it finishes.
    m_lastInFlight = m_chat->inFlight();

    // Change handlers act on changes only, never on the value at appearance.
    connect(m_app, &AppStore::chatSheetOpenChanged, this, &ChatShellModel::chatSheetOpenChanged);
    connect(&m_chat->session(), &ChatSession::inFlightChanged, this,
            &ChatShellModel::inFlightChanged);
    connect(m_app, &AppStore::currentDateChanged, this, &ChatShellModel::viewedDayChanged);

    // These handlers are plain callbacks that Qt does not disconnect, so they hold a QPointer and
    // do nothing once the coordinator is gone.
    QPointer<AuthCoordinator> auth(m_auth);
    m_chat->setSignOutHandler([auth]() -> QCoro::Task<> {
        if (auth)
            co_await auth->signOut();
    });
    m_dayState->setOnUnauthorized([auth]() -> QCoro::Task<> {
        if (auth)
            co_await auth->handleDayStateUnauthorized();
    });
    // The app reloads the day after a tool; the shell watches only for the
    // first logged meal, once that reload is under way.
    connect(m_chat, &ChatStreamingStore::onAssistantToolCompleted, this,
            &ChatShellModel::handleToolCompleted);

    // The connections above report changes only, so the first load is made by hand. The date is
    // selected before hydrating because hydrateCurrentDate() takes no date of its own.
    reloadViewedDay();
    m_chat->selectDate(m_app->currentDate());
    m_chat->hydrateCurrentDate();

    if (m_healthSync) {
        // Connected before the import below starts, so that even an import that finishes at once
        // reloads the day.
        connect(m_healthSync, &HealthWeightSyncStore::importedTickChanged, this,
                &ChatShellModel::reloadViewedDay);
        importHealthWeights();
    }
}

void ChatShellModel::importHealthWeights() {
    if (m_healthSync && m_healthSync->isEnabled())
        m_healthSync->syncIfEnabled();
}

void ChatShellModel::setSplitActive(bool active) {
    m_splitActive = active;
}

QSet<QString> ChatShellModel::refreshSet() const {
    return m_dayState->refreshSet();
}

// The reload callback captures this model unguarded, so a context must not be used after the model
// is destroyed.
ShellHostContext ChatShellModel::context(const QString& date, CoachMarkStore* tips) {
    return ShellHostContext{
        {{{date, SheetRequests(m_app)}, *m_dayState, [this] { reloadViewedDay(); }, m_mentorSheet},
         *m_auth},
        *m_app,
        *m_chat,
        tips};
}

void ChatShellModel::reloadViewedDay() {
    m_dayState->load(m_app->currentDate());
}

void ChatShellModel::handleToolCompleted(const QString& toolName) {
    // The name must also be in the refresh set: a day whose list leaves it out gets no first-log
    // check.
    if (toolName == QLatin1String("addMealEntries") && refreshSet().contains(toolName))
        checkFirstLog();
}

void ChatShellModel::checkFirstLog() {
    if (!m_coachMarks || m_coachMarks->hasEverLogged() || !m_dayState->state())
        return;
    // The reloaded day needs a moment to arrive.
    QPointer<ChatShellModel> self(this);
    // The wait may outlast the model, hence the QPointer. The tips are asked again because two
    // meals logged in quick succession can each schedule a check, and the later one must not
    // repeat a first log already noted.
    m_scheduler->schedule(firstLogCheckDelayMs, [self] {
        if (!self || !self->m_coachMarks || self->m_coachMarks->hasEverLogged())
            return;
        const std::optional<DayState>& state = self->m_dayState->state();
        if (!state || !state->plan || state->plan->entries.isEmpty())
            return;
        self->m_coachMarks->noteFirstLog();
        self->m_coachMarks->activateDailyPlanTipIfNeeded();
    });
}

void ChatShellModel::handleScenePhaseChange(ApplicationState phase) {
    if (phase != ApplicationState::active)
        return;
    // Reconciles an interrupted turn from the server; nothing is sent again.
    m_chat->retryLastTurn();
    importHealthWeights();
}

// Opening the panel counts as reading it. Closing it drops the intent, which would otherwise carry
// over to the next opening.
void ChatShellModel::chatSheetOpenChanged() {
    if (m_app->chatSheetOpen())
        m_app->setChatSheetUnread(false);
    else
        m_app->setChatSheetIntent(std::nullopt);
}

void ChatShellModel::inFlightChanged() {
    const bool inFlight = m_chat->inFlight();
    // Only the step from true to false is an end; false to false or a start is not. The stored
    // value is updated before any return, so the next comparison starts from the current state.
    const bool ended = m_lastInFlight && !inFlight;
    m_lastInFlight = inFlight;
    if (!ended)
        return;
    if (m_app->chatSheetOpen() || m_splitActive || m_chat->pendingOffDayCompletion())
        return;
    // If the last message is not the assistant's, the turn left no reply to mark as unread.
    const QList<UIMessage> messages = m_chat->currentMessages();
    if (messages.isEmpty() || messages.last().role != UIMessage::Role::assistant)
        return;
    m_app->setChatSheetUnread(true);
}

void ChatShellModel::viewedDayChanged() {
    reloadViewedDay();
    m_chat->selectDate(m_app->currentDate());
    m_chat->hydrateCurrentDate();
}

QString ChatShellModel::checkupDate() const {
    return m_app->checkupFormDate().isEmpty() ? m_app->currentDate() : m_app->checkupFormDate();
}

void ChatShellModel::checkupDismissed() {
    SheetRequests(m_app).clearCheckupContext();
}

bool ChatShellModel::hasPlan() const {
    const std::optional<DayState>& state = m_dayState->state();
    return state && state->plan && !state->plan->entries.isEmpty();
}

void ChatShellModel::setupFromPlan() {
    SheetRequests(m_app).replace(ShellSheet::myDay, ShellSheet::daySetup);
}
