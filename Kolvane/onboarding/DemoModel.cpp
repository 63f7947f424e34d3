/*
 * Runs the guest demo by listening to its own chat store and turning what happens there into day
 * reloads, a local greeting or one of the creator's actions. The constructor records the chat's
 * current flags and error kinds and connects the watchers, which then react to changes against
 * those records. bootstrap runs once, obtains the guest session, and on success loads the day and
 * installs the hook that catches an attempt to keep a plan. Until it ends, phase stays at starting
 * and no greeting is seeded.
 */
#include "onboarding/DemoModel.h"

#include "app/state/AppStore.h"
#include "auth/AuthCoordinator.h"
#include "auth/GuestSessionStore.h"
#include "chat/ChatStreamingStore.h"
#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "net/APIError.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcDemo, "com.kolvane.app.Demo")

std::optional<ChatStreamError> entry(const QHash<QString, ChatStreamError>& errors,
                                     const QString& day) {
    // Returns a copy of the day's error, so the result stays valid when the store's hash changes
    // later.
    const auto found = errors.constFind(day);
    if (found == errors.constEnd())
        return std::nullopt;
    return *found;
}

// Reduces an error to its kind, so that watchErrors can compare states without regard to the
// error's details.
std::optional<ChatStreamError::Case> kindOf(const std::optional<ChatStreamError>& error) {
    return error ? std::optional(error->kind()) : std::nullopt;
}

} // namespace

DemoModel::DemoModel(Services services, std::unique_ptr<ChatStreamingStore> chat,
                     std::unique_ptr<DayStateStore> dayState, Actions actions, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_chat(std::move(chat))
    , m_dayState(std::move(dayState))
    , m_actions(std::move(actions)) {
    // The date is selected before the flags and errors below are recorded, so those records
    // describe the app's day and the selection itself triggers none of the watchers.
    if (m_services.app)
        m_chat->selectDate(m_services.app->currentDate());
    m_lastInFlight = m_chat->inFlight();
    m_lastHydrating = m_chat->isHydrating();
    // An error already standing at construction counts as known; it escalates only after its kind
    // has changed.
    m_lastStreamError = kindOf(entry(m_chat->streamErrorByDate(), m_chat->currentDate()));
    m_lastHydrationError = kindOf(entry(m_chat->hydrationErrorByDate(), m_chat->currentDate()));

    connect(&m_chat->session(), &ChatSession::inFlightChanged, this, [this] {
        const bool inFlight = m_chat->inFlight();
        // Acts on real transitions alone: a signal that repeats the same value is dropped, and the
        // day is refreshed on the change from true to false, when a turn ends.
        if (inFlight == m_lastInFlight)
            return;
        m_lastInFlight = inFlight;
        if (!inFlight)
            refreshDayAfterTurn();
    });
    connect(&m_chat->hydrator(), &ChatHydrator::isHydratingChanged, this, [this] {
        const bool hydrating = m_chat->isHydrating();
        if (hydrating == m_lastHydrating)
            return;
        m_lastHydrating = hydrating;
        // The greeting waits for the end of hydration, since only then is it known whether the day
        // already has messages.
        if (!hydrating)
            seedGreetingIfEmpty();
    });
    connect(&m_chat->turns(), &ChatTurnRunner::streamErrorByDateChanged, this,
            &DemoModel::watchErrors);
    connect(&m_chat->hydrator(), &ChatHydrator::errorByDateChanged, this, &DemoModel::watchErrors);
    // Errors are kept per day, so a change of date can bring up a different error without either
    // error map changing.
    connect(&m_chat->session(), &ChatSession::currentDateChanged, this, &DemoModel::watchErrors);

    // The demo's header asks for the weight, training and targets sheets, but
    // only the signed-in shell presents them: a request left standing would
    // open the sheet unbidden on the user's first day after sign-in.
    if (AppStore* app = m_services.app) {
        // The member pointers are captured by value because the inner lambda outlives this call.
        // Closing the sheet may raise the same signal again; isOpen is then false and the handler
        // does nothing.
        const auto dropRequest = [this, app](bool (AppStore::*isOpen)() const,
                                             void (AppStore::*setOpen)(bool),
                                             void (AppStore::*changed)()) {
            connect(app, changed, this, [app, isOpen, setOpen] {
                if ((app->*isOpen)())
                    (app->*setOpen)(false);
            });
        };
        dropRequest(&AppStore::weightSheetOpen, &AppStore::setWeightSheetOpen,
                    &AppStore::weightSheetOpenChanged);
        dropRequest(&AppStore::trainingSheetOpen, &AppStore::setTrainingSheetOpen,
                    &AppStore::trainingSheetOpenChanged);
        dropRequest(&AppStore::targetsSheetOpen, &AppStore::setTargetsSheetOpen,
                    &AppStore::targetsSheetOpenChanged);
    }
}

// The body runs before the members are destroyed, so m_chat is still valid when the hook is
// cleared.
DemoModel::~DemoModel() {
    // The store may outlive nothing of ours, but its hook points here.
    m_chat->setOnAssistantToolStarted({});
}

// The starting check comes first, so an error is reported as failed only once bootstrap has ended.
DemoModel::Phase DemoModel::phase() const {
    if (m_bootstrapping)
        return Phase::starting;
    return m_bootstrapError ? Phase::failed : Phase::chatting;
}

OwnedTask DemoModel::bootstrap() {
    // m_started stops a second call while the first is still waiting for the session.
    if (m_started || !m_bootstrapping)
        co_return;
    m_started = true;
    std::optional<QString> failure;
    // A signed-in user's session file must not be replaced by a guest's.
    if (m_services.auth && m_services.auth->state().is(AuthState::Case::signedIn)) {
        qCCritical(lcDemo).noquote()
            << QStringLiteral("guest-session failed: %1")
                   .arg(QStringLiteral("a user is signed in; no guest session is started"));
        failure = tr(qUtf8Printable(failedMessage));
    } else {
        try {
            // The guest store is dereferenced without a check, so the creator must supply it; auth
            // and app may be null.
            co_await m_services.guest->ensureSession(m_services.locale);
        } catch (const APIError& error) {
            // Rate limiting gets the busy text and any other failure the general one. Handlers are
            // tried in order, so this one must precede the std::exception handler.
            if (error.kind() == APIError::Case::rateLimited) {
                qCCritical(lcDemo).noquote()
                    << QStringLiteral("guest-session 429 rate_limited \u2014 skipping demo");
                failure = tr(qUtf8Printable(busyMessage));
            } else {
                qCCritical(lcDemo).noquote()
                    << QStringLiteral("guest-session failed: %1").arg(describe(error));
                failure = tr(qUtf8Printable(failedMessage));
            }
        } catch (const std::exception& error) {
            qCCritical(lcDemo).noquote()
                << QStringLiteral("guest-session failed: %1").arg(describe(error));
            failure = tr(qUtf8Printable(failedMessage));
        }
    }
    if (failure) {
        m_bootstrapError = failure;
    } else {
        // The app's date is preferred and the chat's is the fallback when there is no app store.
        m_dayState->load(m_services.app ? m_services.app->currentDate() : m_chat->currentDate());
        installCommitIntentHook();
    }
    // Cleared after the error is stored and before the signal, so a listener that reads phase()
    // goes straight from starting to failed or chatting.
    m_bootstrapping = false;
    emit phaseChanged();
}

DayScreenHost* DemoModel::makeDayHost() const {
    return m_services.makeDayHost ? m_services.makeDayHost() : nullptr;
}

// Gives null without a builder. The chat screen gets references to this model's stores and
// callbacks that capture this, so it must not use them after this model is gone.
std::unique_ptr<ChatScreenModel> DemoModel::makeChatScreen() {
    if (!m_services.makeChatScreen)
        return nullptr;
    ChatScreenModel::Options options;
    options.isStandalone = true;
    options.onCommitPlanOverride = [this] {
        if (m_actions.onCommitIntent)
            m_actions.onCommitIntent();
    };
    // Committing and eating hands over exactly as a plain commit does.
    options.onCommitAndEatOverride = options.onCommitPlanOverride;
    return m_services.makeChatScreen(*m_chat, *m_dayState, std::move(options));
}

void DemoModel::installCommitIntentHook() {
    m_chat->setOnAssistantToolStarted([this](const QString& toolName) {
        if (toolName != commitToolName)
            return;
        // The turn is stopped before the handover, so the reply doesn't stream on behind the
        // funnel.
        m_chat->stop();
        if (m_actions.onCommitIntent)
            m_actions.onCommitIntent();
    });
}

void DemoModel::refreshDayAfterTurn() {
    const QSet<QString>& completed = m_chat->lastTurnCompletedTools();
    if (completed.isEmpty())
        return;
    const std::optional<DayState>& state = m_dayState->state();
    // The day's own tool list, when present, replaces the defaults rather than adding to them. If
    // a turn completed tools A and B and the list holds only B, the day reloads; an empty list
    // prevents any reload.
    const QSet<QString> reloadSet =
        state && state->refreshOnToolCalls
            ? QSet<QString>(state->refreshOnToolCalls->begin(), state->refreshOnToolCalls->end())
            : defaultRefreshToolNames();
    if (!completed.intersects(reloadSet))
        return;
    if (m_services.app)
        m_dayState->load(m_services.app->currentDate());
}

void DemoModel::seedGreetingIfEmpty() {
    // Guards against greeting too early or twice: a day that already has messages is left alone.
    if (m_bootstrapping || m_chat->isHydrating() || !m_chat->currentMessages().isEmpty())
        return;
    m_chat->seedAssistantMessage(tr(qUtf8Printable(greeting)));
}

void DemoModel::watchErrors() {
    const QString day = m_chat->currentDate();
    const std::optional<ChatStreamError> stream = entry(m_chat->streamErrorByDate(), day);
    const std::optional<ChatStreamError> hydration = entry(m_chat->hydrationErrorByDate(), day);
    const std::optional<ChatStreamError::Case> streamKind = kindOf(stream);
    const std::optional<ChatStreamError::Case> hydrationKind = kindOf(hydration);
    // Comparing kinds means a repeated error of the same kind doesn't escalate again, while
    // nullopt to unauthorized does. The new kind is stored before escalating, so a nested call
    // from the action sees it as handled.
    if (streamKind != m_lastStreamError) {
        m_lastStreamError = streamKind;
        escalateIfNeeded(stream, "demo escalation: %1");
    }
    if (hydrationKind != m_lastHydrationError) {
        m_lastHydrationError = hydrationKind;
        escalateIfNeeded(hydration, "demo hydration escalation: %1");
    }
}

void DemoModel::escalateIfNeeded(const std::optional<ChatStreamError>& error, const char* format) {
    // Only a refused token leaves the demo; other errors stay with the chat.
    if (!error || error->kind() != ChatStreamError::Case::unauthorized)
        return;
    qCInfo(lcDemo).noquote() << QString::fromLatin1(format).arg(error->description());
    if (m_actions.onContinue)
        m_actions.onContinue();
}

void DemoModel::bannerTapped() {
    Haptics::impact(HapticImpactStyle::light);
    if (m_actions.onContinue)
        m_actions.onContinue();
}

void DemoModel::skipTapped() {
    Haptics::impact(HapticImpactStyle::light);
    if (m_actions.onSkip)
        m_actions.onSkip();
}

// Leaves through onSkip, not onContinue, and without the haptic of the other two taps.
void DemoModel::errorContinueTapped() {
    if (m_actions.onSkip)
        m_actions.onSkip();
}
