/*
 * Carries out what the user taps on the chat's tool cards and keeps one record per tool call, in
 * memory and in the local cache, with the states pending, done and failed. An action usually
 * checks for a guest session, builds its request, passes passGate, which writes the pending
 * record, and then runs from the event loop. The answer ends it in finishCardAction or in a failed
 * record, which the gate lets through again. Guests and incomplete plans are sent to the chat as a
 * plain sentence instead. Records found in the loaded history are merged in by
 * applyRecordedCardActions.
 */
#include "chat/ChatCardActions.h"

#include "chat/ChatHistoryLog.h"
#include "chat/ChatHydrator.h"
#include "chat/ChatLocalCache.h"
#include "chat/ChatSession.h"
#include "chat/ChatTranscript.h"
#include "chat/tools/LanguagePromptModel.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/AccountEndpoints.h"
#include "net/LogRedaction.h"
#include "net/MemoryEndpoints.h"
#include "net/RestMutationSignal.h"
#include "net/SlotEndpoints.h"
#include "platform/AnalyticsService.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/UserNotificationCenter.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace {

// The sentence sent to the chat when an action cannot go over its own route. The two types without
// a sentence give an empty text; neither is passed to fallbackToChat here. With no default label
// the compiler can warn when a new type is left out.
QString fallbackText(CardActionType type) {
    switch (type) {
    case CardActionType::keepMemory:
        return QStringLiteral("Keep this memory.");
    case CardActionType::confirmFoodAdd:
        return QStringLiteral("Add it to catalog.");
    case CardActionType::commitPlan:
        return QStringLiteral("Save this plan.");
    case CardActionType::commitAndEat:
        return QStringLiteral("Commit this plan and mark all of it as eaten.");
    case CardActionType::markEaten:
        return QStringLiteral("Mark all of today's plan as eaten.");
    case CardActionType::discarded:
    case CardActionType::setVisibility:
        break;
    }
    return {};
}

// Names the tool an action stands for. An empty name means that there is none to report, and
// finishCardAction then skips the call to toolCompleted.
QString reportedToolName(CardActionType type) {
    switch (type) {
    case CardActionType::keepMemory:
        return QStringLiteral("confirmMemory");
    case CardActionType::confirmFoodAdd:
        return QStringLiteral("confirmFoodAdd");
    case CardActionType::commitPlan:
    case CardActionType::commitAndEat:
        return QStringLiteral("commitMealPlan");
    case CardActionType::markEaten:
        return QStringLiteral("verifyMealEntries");
    case CardActionType::discarded:
    case CardActionType::setVisibility:
        break;
    }
    return {};
}

// A success answer that says nothing was written or marked is no success: a
// card must not say "Saved" or "Marked as eaten" over nothing. An answer that
// leaves its counts out is taken at its word: the backend's commit and verify
// answers may leave them out, so their absence says nothing of what was done.
template <class X>
bool changedSomething(const X&) {
    // The catch-all for answers without a count. The overloads below are preferred for their own
    // types, because a non-template function wins over a template that matches equally well.
    return true;
}

bool changedSomething(const CommitMealPlanRestResponse& commit) {
    // Both fields must allow success. With both missing the result is true (1 > 0, and no list to
    // check), but a list that is present and empty gives false even beside a count of 3.
    return commit.entryCount.value_or(1) > 0 && (!commit.entryIds || !commit.entryIds->isEmpty());
}

bool changedSomething(const VerifyMealEntriesRestResponse& verify) {
    // A missing count is read as 1 and passes; only an explicit count of zero or less says that
    // nothing was marked.
    return verify.verifiedCount.value_or(1) > 0;
}

QString newActionId() {
    // A fresh id for each action, as 36 upper-case characters with hyphens and no braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

ChatCardActions::ChatCardActions(const Services& services, const Parts& parts, QObject* parent)
    : QObject(parent)
    , m_session(*parts.session)
    , m_hydrator(*parts.hydrator)
    , m_services(services)
    , m_transcript(parts.transcript) {
    QMap<QString, CardActionRecord> records = m_services.cache->loadCardActions();
    // The same stored map keeps the turn runner's failed sends; they are not
    // a card's.
    records.removeIf([](const auto& entry) { return isFailedSendKey(entry.key()); });
    // A record still pending was left by a run that never ended (the app quit
    // or crashed during it). Nothing will finish it, so it counts as failed
    // and the card can be acted on again.
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->status == CardActionRecord::Status::pending) {
            // Only the status changes. A plan id and entry ids kept with the pending record
            // survive, so a retry of a commit-and-eat can still go straight to marking the entries
            // eaten.
            it->status = CardActionRecord::Status::failed;
            m_services.cache->setCardAction(*it, it.key());
        }
    }
    setRecords(records);
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        // The set of kept memories is not stored on its own; it is derived again from the records.
        // Only finished ones count, so a keep that failed can be tapped again.
        if (it->type == toString(CardActionType::keepMemory) &&
            it->status == CardActionRecord::Status::done) {
            m_keptMemoryCallIds.insert(it.key());
            emit keptMemoryCallIdsChanged();
        }
    }
}

void ChatCardActions::setRecords(const QMap<QString, CardActionRecord>& records) {
    if (m_records == records)
        return;
    m_records = records;
    emit recordsChanged();
}

CardActionRecord ChatCardActions::record(const QString& type, CardActionRecord::Status status,
                                         std::optional<QString> resultId) const {
    return {type, status, m_services.clock->now(), std::move(resultId)};
}

// --- Records and references ---------------------------------------------------

void ChatCardActions::setCardAction(const std::optional<CardActionRecord>& record,
                                    const QString& callId) {
    // An empty optional removes the record, which puts the card back to untouched.
    if (record)
        m_records.insert(callId, *record);
    else
        m_records.remove(callId);
    // Memory is changed first, so listeners of the signal already read the new record. The cache
    // is written last, on each change, which is what lets the next launch see an action that was
    // cut off.
    emit recordsChanged();
    m_services.cache->setCardAction(record, callId);
}

std::optional<QString> ChatCardActions::messageIdContainingToolCall(const QString& callId) const {
    return m_transcript->messageIdContainingToolCall(m_session.currentDate(), callId);
}

// Builds the reference that ties a request to the tool call it came from. It is empty when the day
// has no known thread or the call is in no message of the day; the requests that carry it are then
// sent without it, while discardPlan sends nothing.
std::optional<CardActionChatRef> ChatCardActions::makeChatRef(const QString& callId,
                                                              CardActionType type) const {
    const auto thread = m_hydrator.threadIdByDate().constFind(m_session.currentDate());
    const std::optional<QString> messageId = messageIdContainingToolCall(callId);
    if (thread == m_hydrator.threadIdByDate().cend() || !messageId)
        return std::nullopt;
    CardActionChatRef ref;
    ref.threadId = *thread;
    ref.messageId = *messageId;
    ref.toolCallId = callId;
    ref.action = CardActionChatRef::Action{newActionId(), type, std::nullopt};
    ref.source = QStringLiteral("ios");
    return ref;
}

void ChatCardActions::dismissMemory(const QString& callId) {
    // Kept in memory only: no record is written, so after a restart the id is no longer in the
    // set.
    m_dismissedMemoryCallIds.insert(callId);
    emit dismissedMemoryCallIdsChanged();
}

void ChatCardActions::markUsdaRecoveryHandled(const QString& callId) {
    m_handledUsdaRecoveryCallIds.insert(callId);
    emit handledUsdaRecoveryCallIdsChanged();
}

// Brings the actions noted in the loaded history into the local records, so that a card acted on
// elsewhere or before shows as done. Parts of an unexpected shape are skipped one by one and do
// not stop the rest.
void ChatCardActions::applyRecordedCardActions(const QList<HistoryMessage>& messages) {
    // Gives the string under a key, or nothing if the key is missing or holds another kind of
    // value, so the checks below need no separate test for either case.
    const auto text = [](const QMap<QString, JSONValue>& object,
                         const QString& key) -> std::optional<QString> {
        const auto found = object.constFind(key);
        if (found == object.cend() || found->kind() != JSONValue::Kind::string)
            return std::nullopt;
        return found->toString();
    };
    for (const HistoryMessage& message : messages) {
        for (const JSONValue& raw : message.rawParts) {
            if (raw.kind() != JSONValue::Kind::object)
                continue;
            const QMap<QString, JSONValue> part = raw.toObject();
            if (!text(part, QStringLiteral("type"))
                     .value_or(QString())
                     .startsWith(QStringLiteral("tool-")))
                continue;
            const std::optional<QString> callId = text(part, QStringLiteral("toolCallId"));
            const JSONValue actions = part.value(QStringLiteral("actions"));
            if (!callId || actions.kind() != JSONValue::Kind::array)
                continue;
            const QList<JSONValue> list = actions.toArray();
            std::optional<QMap<QString, JSONValue>> latest;
            // Searched from the end for the last finished action. For a list of commitPlan done,
            // commitAndEat done, setVisibility done, the result is commitAndEat.
            for (auto it = list.crbegin(); it != list.crend(); ++it) {
                if (it->kind() != JSONValue::Kind::object)
                    continue;
                const QMap<QString, JSONValue> action = it->toObject();
                // A missing status is an empty optional, which is unequal to "done", so such an
                // action is skipped too.
                if (text(action, QStringLiteral("status")) != QStringLiteral("done"))
                    continue;
                // A visibility change does not settle the card. If it were taken as the latest
                // action, it would hide the confirmation that came before it.
                if (text(action, QStringLiteral("type")) == QStringLiteral("setVisibility"))
                    continue;
                latest = action;
                break;
            }
            if (!latest)
                continue;
            // A local done record wins, which also makes loading the same history again harmless:
            // nothing is rewritten or signalled. A local pending or failed record is replaced,
            // since the history shows the action as finished.
            const auto existing = m_records.constFind(*callId);
            if (existing != m_records.cend() && existing->status == CardActionRecord::Status::done)
                continue;
            // The id is looked for in three places, and the first string found counts: the result
            // object's id, then resultId, then foodId on the action itself.
            std::optional<QString> resultId;
            const JSONValue result = latest->value(QStringLiteral("result"));
            if (result.kind() == JSONValue::Kind::object)
                resultId = text(result.toObject(), QStringLiteral("id"));
            if (!resultId)
                resultId = text(*latest, QStringLiteral("resultId"));
            if (!resultId)
                resultId = text(*latest, QStringLiteral("foodId"));
            const QString type = text(*latest, QStringLiteral("type")).value_or(QString());
            setCardAction(record(type, CardActionRecord::Status::done, resultId), *callId);
            if (type == toString(CardActionType::keepMemory)) {
                // The kept set is maintained beside the records, so it has to follow here as it
                // does in the constructor.
                m_keptMemoryCallIds.insert(*callId);
                emit keptMemoryCallIdsChanged();
            }
        }
    }
}

// --- Shared machinery -------------------------------------------------------------

bool ChatCardActions::isGuestSession() const {
    // The answer comes from a callback asked at each call. Without one the session does not count
    // as a guest's.
    return m_isGuestSession && m_isGuestSession();
}

std::optional<bool> ChatCardActions::foodVisibility(const QString& foodId) const {
    return m_services.cache ? m_services.cache->foodVisibility(foodId) : std::nullopt;
}

void ChatCardActions::reportCardAction(CardActionType type, const QString& status,
                                       const QString& path) {
    // The path tells how the action was handled: "rest" for a backend route, "fallback" for the
    // chat, "auto" for a plan retired by another plan's save, and "local" for a guest's discard.
    AnalyticsService::current().capture(QStringLiteral("ios_card_action"),
                                        {{QStringLiteral("action_type"), toString(type)},
                                         {QStringLiteral("status"), status},
                                         {QStringLiteral("path"), path}});
}

void ChatCardActions::fallbackToChat(CardActionType type) {
    // No record is written on this way, so the card stays open to another tap.
    reportCardAction(type, QStringLiteral("fallback"), QStringLiteral("fallback"));
    emit chatFallbackRequested(fallbackText(type));
}

// Decides whether an action may start, and claims the card if so. Only a call without a record, or
// with a failed one, passes; pending and done refuse. The pending record is written before this
// returns, so a second tap is refused even though the request has not started yet.
bool ChatCardActions::passGate(const QString& callId, CardActionType type) {
    const auto existing = m_records.constFind(callId);
    if (existing != m_records.cend() && existing->status != CardActionRecord::Status::failed)
        return false;
    CardActionRecord pending = record(toString(type), CardActionRecord::Status::pending);
    // What a failed run of the same action already did stays with the record,
    // so that the retry (or the next launch) does not do it again.
    if (existing != m_records.cend() && existing->type == pending.type) {
        // Copied only when the type is the same. After a commitAndEat that failed at its second
        // step, the new pending record again holds the plan id and entries, and commitAndEat reads
        // them from there.
        pending.resultId = existing->resultId;
        pending.entryIds = existing->entryIds;
    }
    setCardAction(pending, callId);
    return true;
}

// Starts the request on the next turn of the event loop, so the tap handler returns first. The
// timer has this object as its context, so nothing runs if it is destroyed before then. Callers
// name X explicitly, because it cannot be deduced from a lambda passed as the std::function.
template <class X>
void ChatCardActions::runCardAction(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type,
                                    QString callId, std::function<void()> rollback,
                                    std::function<std::optional<QString>(const X&)> resultId) {
    QTimer::singleShot(0, this,
                       [=, this] { cardActionRun<X>(endpoint, type, callId, rollback, resultId); });
}

// Sends one request and settles its record. All parameters are taken by value: the lambda that
// calls this is gone once the timer has fired, while the coroutine still needs them after its
// wait.
template <class X>
OwnedTask ChatCardActions::cardActionRun(Endpoint<ToolEnvelope<X>> endpoint, CardActionType type,
                                         QString callId, std::function<void()> rollback,
                                         std::function<std::optional<QString>(const X&)> resultId) {
    APIClient* api = m_services.api;
    // Read before the endpoint is moved into the request; afterwards its fields can no longer be
    // relied on.
    const bool refreshesHistory = endpoint.refreshesHistory;
    std::optional<ToolEnvelope<X>> envelope;
    std::optional<QString> failure;
    try {
        envelope = co_await api->request(std::move(endpoint));
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // Three ways to fail are told apart for the log: a thrown error, an error inside the answer,
    // and an answer that changed nothing. All three fall through to the shared ending below, while
    // success returns early.
    if (failure) {
        qCCritical(lcChatHistory, "[card-action] %s failed: %s", qUtf8Printable(toString(type)),
                   qUtf8Printable(*failure));
    } else if (envelope->error) {
        qCCritical(lcChatHistory, "[card-action] %s handler error: %s",
                   qUtf8Printable(toString(type)),
                   qUtf8Printable(LogRedaction::text(*envelope->error)));
    } else if (!changedSomething(*envelope->value)) {
        qCCritical(lcChatHistory, "[card-action] %s changed nothing",
                   qUtf8Printable(toString(type)));
    } else {
        // Filled for a plan commit alone. The choice is made at compile time, because the other
        // answer types need not have such a field.
        std::optional<QStringList> entryIds;
        // A saved plan keeps its entries, so that marking it eaten later
        // marks exactly those.
        if constexpr (std::is_same_v<X, CommitMealPlanRestResponse>)
            entryIds = envelope->value->entryIds;
        finishCardAction(callId, type, resultId(*envelope->value), refreshesHistory, entryIds);
        co_return;
    }
    // The record turns failed before the rollback runs, so listeners woken by the rollback already
    // see the failed state, and passGate lets a new try through.
    setCardAction(record(toString(type), CardActionRecord::Status::failed), callId);
    if (rollback)
        rollback();
    reportCardAction(type, QStringLiteral("failed"), QStringLiteral("rest"));
}

// The failed ending for runs without a rollback. If no result id is passed, the new record has
// none, and neither does it carry entry ids.
void ChatCardActions::failCardAction(CardActionType type, const QString& callId,
                                     const std::optional<QString>& resultId) {
    setCardAction(record(toString(type), CardActionRecord::Status::failed, resultId), callId);
    reportCardAction(type, QStringLiteral("failed"), QStringLiteral("rest"));
}

// The one ending for successful runs. The done record is stored before anything is announced, so
// code reacting to the announcement finds the action finished.
void ChatCardActions::finishCardAction(const QString& callId, CardActionType type,
                                       const std::optional<QString>& resultId,
                                       bool routeRefreshedHistory,
                                       const std::optional<QStringList>& entryIds) {
    CardActionRecord done = record(toString(type), CardActionRecord::Status::done, resultId);
    done.entryIds = entryIds;
    setCardAction(done, callId);
    reportCardAction(type, QStringLiteral("done"), QStringLiteral("rest"));
    // A route that reports a change of history bumps the mutation signal, on
    // which the day reloads by itself; any other action is told to the app as
    // the tool it stands for, on the same hook as the assistant's own tools,
    // so that one place decides whether the day needs reloading.
    if (const QString tool = reportedToolName(type); !routeRefreshedHistory && !tool.isEmpty())
        m_session.toolCompleted(tool, m_session.currentDate());
    // Both actions leave the plan eaten, so the day's reminder about an open plan has no purpose
    // any more and is withdrawn.
    if (type == CardActionType::commitAndEat || type == CardActionType::markEaten)
        m_services.notifications->removePendingNotificationRequests(
            {QStringLiteral("reminder.openPlanNudge.") + m_session.currentDate()});
    // A saved plan settles its meals, so other open proposals of the day for the same meals are
    // retired. Marking entries eaten saves no new plan and retires none.
    if (type == CardActionType::commitPlan || type == CardActionType::commitAndEat)
        autoDiscardOverlappingPlans(callId);
}

// Collects the meal types a plan tool call covers, in lower case. A missing or oddly shaped part
// contributes nothing, so the result may be empty.
QSet<QString> ChatCardActions::planMealTypes(const QString& toolName,
                                             const std::optional<JSONValue>& input,
                                             const std::optional<JSONValue>& output) {
    // A commitMealPlan call carries its meals in what it was given, other plan calls in what they
    // returned.
    const std::optional<JSONValue>& source =
        toolName == QStringLiteral("commitMealPlan") ? input : output;
    QSet<QString> types;
    if (!source || source->kind() != JSONValue::Kind::object)
        return types;
    const JSONValue meals = source->toObject().value(QStringLiteral("meals"));
    if (meals.kind() != JSONValue::Kind::array)
        return types;
    for (const JSONValue& meal : meals.toArray()) {
        if (meal.kind() != JSONValue::Kind::object)
            continue;
        const JSONValue type = meal.toObject().value(QStringLiteral("mealType"));
        if (type.kind() != JSONValue::Kind::string)
            continue;
        // Lower case makes "Lunch" and "lunch" the same meal when two plans are compared.
        const QString lower = type.toString().toLower();
        if (!lower.isEmpty())
            types.insert(lower);
    }
    return types;
}

QSet<QString> ChatCardActions::committedPlanMealTypes(const QString& callId) const {
    // Looks the call up in the day on show. If it is not there the set is empty, and no other plan
    // is retired.
    if (const UIMessage::ToolPart* tool =
            m_transcript->findToolPart(m_session.currentDate(), callId))
        return planMealTypes(tool->name, tool->input, tool->output);
    return {};
}

void ChatCardActions::autoDiscardOverlappingPlans(const QString& callId) {
    const QSet<QString> committed = committedPlanMealTypes(callId);
    // Without known meals an overlap cannot be judged, so the other plans stay open.
    if (committed.isEmpty())
        return;
    QStringList retired;
    for (const UIMessage& message : m_transcript->day(m_session.currentDate())) {
        for (const UIMessage::Part& part : message.parts) {
            const UIMessage::ToolPart* tool = part.asTool();
            // Calls still running are skipped, as their meals may be incomplete, and so is the
            // plan that was just saved.
            if (!tool || tool->state.kind != UIMessage::ToolState::Kind::complete ||
                tool->callId == callId)
                continue;
            if (tool->name != QStringLiteral("proposeMealPlan") &&
                tool->name != QStringLiteral("commitMealPlan"))
                continue;
            // A plan the user has already acted on, or is acting on, keeps its record. One whose
            // action failed counts as open and can be retired.
            const auto existing = m_records.constFind(tool->callId);
            if (existing != m_records.cend() &&
                existing->status != CardActionRecord::Status::failed)
                continue;
            // One shared meal is enough: after saving lunch and dinner, an open plan for dinner
            // and a snack is retired as a whole, while one for breakfast stays.
            if (!planMealTypes(tool->name, tool->input, tool->output).intersects(committed))
                continue;
            retired.append(tool->callId);
        }
    }
    // Records are written only after the walk is over. Each write emits a signal, and its
    // listeners thus cannot disturb the loops over the transcript.
    for (const QString& id : std::as_const(retired)) {
        setCardAction(record(toString(CardActionType::discarded), CardActionRecord::Status::done),
                      id);
        reportCardAction(CardActionType::discarded, QStringLiteral("done"), QStringLiteral("auto"));
    }
    // One bump covers all retired plans, so the day is told once and not per plan.
    if (!retired.isEmpty())
        m_services.mutations->bump();
}

// Turns a proposal into commit meals, all or nothing. One meal without a food id or meal type
// gives an empty optional, and the caller takes the whole plan to the chat rather than saving part
// of it.
std::optional<QList<CommitMealPlanMeal>>
ChatCardActions::commitMeals(const ProposeMealPlanOutput& plan) {
    QList<CommitMealPlanMeal> meals;
    for (const ProposeMealPlanOutput::Meal& meal : plan.meals) {
        if (!meal.foodId || !meal.mealType)
            return std::nullopt;
        meals.append({*meal.foodId, *meal.mealType, meal.amountG});
    }
    return meals;
}

// --- The actions ------------------------------------------------------------------

void ChatCardActions::keepMemory(const QString& callId, const ProposeMemoryOutput& memory) {
    if (isGuestSession()) {
        reportCardAction(CardActionType::keepMemory, QStringLiteral("fallback"),
                         QStringLiteral("fallback"));
        // Each tap is reported, but the sentence goes to the chat only the first time. The kept
        // mark is what stops repeats here; no record is written, so it does not survive a restart.
        if (!m_keptMemoryCallIds.contains(callId)) {
            m_keptMemoryCallIds.insert(callId);
            emit keptMemoryCallIdsChanged();
            emit chatFallbackRequested(fallbackText(CardActionType::keepMemory));
        }
        return;
    }
    if (m_keptMemoryCallIds.contains(callId))
        return;
    // The card shows the memory as kept at once, before the backend has answered. The rollback
    // below takes this back if the request fails.
    m_keptMemoryCallIds.insert(callId);
    emit keptMemoryCallIdsChanged();
    ConfirmMemoryBody body;
    body.kind = memory.kind;
    body.value = memory.value;
    body.source = memory.source;
    body.confidence = memory.confidence;
    body.memoryAccepted = true;
    body.chatRef = makeChatRef(callId, CardActionType::keepMemory);
    if (!passGate(callId, CardActionType::keepMemory))
        return;
    // The rollback runs inside the owned card action, so only while this lives.
    runCardAction<ConfirmMemoryRestResponse>(
        Endpoints::confirmMemory(body), CardActionType::keepMemory, callId,
        [this, callId] {
            // While the id is in the set the check at the top turns taps away, so it has to leave
            // the set for a retry to be possible.
            m_keptMemoryCallIds.remove(callId);
            emit keptMemoryCallIdsChanged();
        },
        [](const ConfirmMemoryRestResponse& value) { return value.memoryId; });
}

// Marks the memory as undone right away and then asks the backend to forget it. The mark also
// blocks a second tap while the request runs; forgetMemoryRun removes it again if the memory could
// not be forgotten.
void ChatCardActions::undoMemory(const QString& callId, const QString& memoryId) {
    if (m_undoneMemoryCallIds.contains(callId))
        return;
    m_undoneMemoryCallIds.insert(callId);
    emit undoneMemoryCallIdsChanged();
    forgetMemoryRun(callId, memoryId);
}

OwnedTask ChatCardActions::forgetMemoryRun(QString callId, QString memoryId) {
    APIClient* api = m_services.api;
    bool forgotten = false;
    try {
        const ToolEnvelope<ForgetMemoryResponse> answer =
            co_await api->request(Endpoints::forgetMemory(memoryId));
        // An answer that arrives is not yet a success: it may carry an error or simply say no.
        // Either way the flag stays false and the mark is taken back below.
        forgotten = forgetMemorySucceeded(answer);
        if (!forgotten)
            qCWarning(lcChatHistory, "[card-action] forgetMemory refused: %s",
                      qUtf8Printable(answer.error ? LogRedaction::text(*answer.error)
                                                  : QStringLiteral("ok false")));
    } catch (const std::exception& error) {
        qCWarning(lcChatHistory, "[card-action] forgetMemory failed: %s",
                  qUtf8Printable(describe(error)));
    } catch (...) {
        qCWarning(lcChatHistory, "[card-action] forgetMemory failed: not a standard exception");
    }
    if (forgotten)
        co_return;
    // The memory is still stored: the card shows it kept again, and can undo
    // it anew.
    m_undoneMemoryCallIds.remove(callId);
    emit undoneMemoryCallIdsChanged();
}

void ChatCardActions::confirmFoodAdd(const QString& callId, const ProposeFoodAddOutput& food,
                                     bool isPublic) {
    if (isGuestSession()) {
        fallbackToChat(CardActionType::confirmFoodAdd);
        return;
    }
    // The food's visibility is chosen at confirmation and travels inside the body, so no separate
    // update is needed for it.
    ConfirmFoodAddBody body = food.confirmBody(isPublic);
    body.chatRef = makeChatRef(callId, CardActionType::confirmFoodAdd);
    if (!passGate(callId, CardActionType::confirmFoodAdd))
        return;
    // There is no rollback, since nothing beyond the record was changed ahead of the answer. The
    // id of the new food becomes the record's result id.
    runCardAction<ConfirmFoodAddRestResponse>(
        Endpoints::confirmFoodAdd(body), CardActionType::confirmFoodAdd, callId, {},
        [](const ConfirmFoodAddRestResponse& value) { return value.id; });
}

// Only notes the choice on the tool call in the backend's history; the food itself is changed by
// updateFoodVisibility. The card's record is left alone, because a visibility change does not
// settle the card. Without a known thread and message there is nothing to attach the note to, and
// the call does nothing.
void ChatCardActions::setFoodVisibility(const QString& callId, bool isPublic) {
    if (isGuestSession())
        return;
    const auto thread = m_hydrator.threadIdByDate().constFind(m_session.currentDate());
    const std::optional<QString> messageId = messageIdContainingToolCall(callId);
    if (thread == m_hydrator.threadIdByDate().cend() || !messageId)
        return;
    CardActionChatRef ref;
    ref.threadId = *thread;
    ref.messageId = *messageId;
    ref.toolCallId = callId;
    // Built by hand and not through makeChatRef, which leaves the action's value empty, while here
    // the value carries the chosen visibility.
    ref.action = CardActionChatRef::Action{newActionId(), CardActionType::setVisibility,
                                           CardActionChatRef::Action::Value{isPublic}};
    ref.source = QStringLiteral("ios");
    postRecordToolAction(ref);
}

void ChatCardActions::postRecordToolAction(const CardActionChatRef& ref) {
    QTimer::singleShot(0, this, [this, ref] { recordToolActionRun(ref); });
}

// After its wait this uses only its own copy of the reference and no member of the object, so it
// may finish after the object is gone. Failures are logged and go no further.
QCoro::Task<> ChatCardActions::recordToolActionRun(CardActionChatRef ref) {
    APIClient* api = m_services.api;
    try {
        co_await api->send(Endpoints::recordToolAction(ref));
    } catch (const std::exception& error) {
        // The backend's record of the choice is best effort.
        qCWarning(lcChatHistory, "[card-action] recordToolAction failed: %s",
                  qUtf8Printable(describe(error)));
    } catch (...) {
        qCWarning(lcChatHistory, "[card-action] recordToolAction failed: not a standard exception");
    }
}

// Changes a food's visibility and tells the caller whether it worked. Errors end as false and a
// log line, not as an exception.
QCoro::Task<bool> ChatCardActions::updateFoodVisibility(QString foodId, bool isPublic) {
    if (isGuestSession())
        co_return false;
    // The caller holds this task, so it can outlive the object. The guarded pointer turns null on
    // destruction and is checked before any member is used again.
    QPointer<ChatCardActions> self(this);
    APIClient* api = m_services.api;
    std::optional<ToolEnvelope<UpdateFoodRestResponse>> envelope;
    std::optional<QString> failure;
    try {
        envelope = co_await api->request(Endpoints::updateFood(foodId, isPublic));
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        qCCritical(lcChatHistory, "[card-action] updateFood failed: %s", qUtf8Printable(*failure));
        co_return false;
    }
    if (envelope->error) {
        qCCritical(lcChatHistory, "[card-action] updateFood handler error: %s",
                   qUtf8Printable(LogRedaction::text(*envelope->error)));
        co_return false;
    }
    // The cache follows only after the backend has agreed, so foodVisibility does not report a
    // change that was refused. If this object is gone the cache is left alone, but the answer is
    // still true, because the backend did change the food.
    if (self)
        m_services.cache->setFoodVisibility(isPublic, foodId);
    co_return true;
}

void ChatCardActions::commitPlan(const QString& callId, const ProposeMealPlanOutput& plan) {
    const std::optional<QList<CommitMealPlanMeal>> meals = commitMeals(plan);
    // The chat takes over for a guest, for a plan with an incomplete meal and for a plan without
    // meals. This comes before the gate, so no pending record is left behind.
    if (isGuestSession() || !meals || meals->isEmpty()) {
        fallbackToChat(CardActionType::commitPlan);
        return;
    }
    CommitMealPlanBody body;
    body.planDate = m_session.currentDate();
    body.meals = *meals;
    body.chatRef = makeChatRef(callId, CardActionType::commitPlan);
    // The body is ready before the gate, so once the pending record is written nothing stands
    // between it and the request that will settle it.
    if (!passGate(callId, CardActionType::commitPlan))
        return;
    runCardAction<CommitMealPlanRestResponse>(
        Endpoints::commitMealPlan(body), CardActionType::commitPlan, callId, {},
        [](const CommitMealPlanRestResponse& value) { return value.planId; });
}

// Saves a plan and marks its entries eaten, in two requests, and picks the step to begin with. A
// plan already saved with known entries needs only the second step, whether the save came from
// commitPlan or from an earlier run of this action that failed halfway; otherwise it starts with
// the commit.
void ChatCardActions::commitAndEat(const QString& callId, const ProposeMealPlanOutput& plan) {
    const std::optional<QList<CommitMealPlanMeal>> meals = commitMeals(plan);
    if (isGuestSession() || !meals || meals->isEmpty()) {
        fallbackToChat(CardActionType::commitAndEat);
        return;
    }
    // After a save, "Mark all as eaten" marks the saved entries eaten
    // instead of saving the plan a second time.
    const CardActionRecord saved = m_records.value(callId);
    // Looked at before the gate, which would refuse a done record and so block the step from saved
    // to eaten.
    if (saved.status == CardActionRecord::Status::done &&
        saved.type == toString(CardActionType::commitPlan)) {
        // Stands in for the gate on this path. The status becomes pending under the new type, and
        // the plan id and entries move over, so a failure from here on is retried as a
        // commit-and-eat.
        CardActionRecord pending = record(toString(CardActionType::commitAndEat),
                                          CardActionRecord::Status::pending, saved.resultId);
        pending.entryIds = saved.entryIds;
        setCardAction(pending, callId);
        // The verify route works on entry ids, so it can be used only if the save returned some;
        // otherwise the commit route is taken.
        if (saved.entryIds && !saved.entryIds->isEmpty()) {
            QTimer::singleShot(0, this, [this, callId, saved] {
                verifyCommittedPlanRun(callId, saved.resultId, *saved.entryIds);
            });
        } else {
            CommitMealPlanBody body;
            body.planDate = m_session.currentDate();
            body.meals = *meals;
            body.chatRef = makeChatRef(callId, CardActionType::commitAndEat);
            QTimer::singleShot(0, this, [this, body, callId] { commitAndEatRun(body, callId); });
        }
        return;
    }
    if (!passGate(callId, CardActionType::commitAndEat))
        return;
    // A run whose commit went through and whose verify failed kept the plan
    // and its entries: the retry only marks them eaten, it does not save the
    // plan a second time.
    const CardActionRecord gate = m_records.value(callId);
    // The gate has just carried these over from a failed record of the same type. On a first try
    // they are empty, and the full run below is used.
    if (gate.resultId && gate.entryIds && !gate.entryIds->isEmpty()) {
        const QString planId = *gate.resultId;
        const QStringList entryIds = *gate.entryIds;
        QTimer::singleShot(0, this, [this, callId, planId, entryIds] {
            verifyCommittedPlanRun(callId, planId, entryIds);
        });
        return;
    }
    CommitMealPlanBody body;
    body.planDate = m_session.currentDate();
    body.meals = *meals;
    body.chatRef = makeChatRef(callId, CardActionType::commitAndEat);
    QTimer::singleShot(0, this, [this, body, callId] { commitAndEatRun(body, callId); });
}

// The first of the two steps. It ends the action itself when the commit fails or names no entries;
// otherwise verifyCommittedPlanRun decides the outcome.
OwnedTask ChatCardActions::commitAndEatRun(CommitMealPlanBody body, QString callId) {
    APIClient* api = m_services.api;
    std::optional<ToolEnvelope<CommitMealPlanRestResponse>> commit;
    std::optional<QString> failure;
    try {
        commit = co_await api->request(Endpoints::commitMealPlan(body));
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure || commit->error) {
        if (failure)
            qCCritical(lcChatHistory, "[card-action] commitAndEat failed: %s",
                       qUtf8Printable(*failure));
        else
            qCCritical(lcChatHistory, "[card-action] commitAndEat commit error: %s",
                       qUtf8Printable(LogRedaction::text(*commit->error)));
        // Nothing is kept with this failure, so the next try starts again with the commit.
        failCardAction(CardActionType::commitAndEat, callId);
        co_return;
    }
    if (!changedSomething(*commit->value)) {
        // Nothing was saved, so nothing can be eaten: the card stays as it was.
        qCCritical(lcChatHistory, "[card-action] commitAndEat changed nothing");
        failCardAction(CardActionType::commitAndEat, callId);
        co_return;
    }
    const std::optional<QString> planId = commit->value->planId;
    const QStringList entryIds = commit->value->entryIds.value_or(QStringList());
    // Without entry ids the second step has nothing to mark, so the action ends here as done, with
    // the plan id alone.
    if (entryIds.isEmpty()) {
        // The commit route reported the change of history.
        finishCardAction(callId, CardActionType::commitAndEat, planId, true);
        co_return;
    }
    // The plan is saved: keep its id and entries with the pending record now,
    // so that neither a failed verify nor a quit before it commits again.
    CardActionRecord committed = m_records.value(callId);
    // The status stays pending. If the app quits now, the next launch turns the record to failed
    // but leaves the ids, and a new tap then goes straight to the verify step.
    committed.resultId = planId;
    committed.entryIds = entryIds;
    setCardAction(committed, callId);
    co_await verifyCommittedPlanRun(callId, planId, entryIds);
}

// The second step, shared by a fresh commit and by both kinds of resumed run. Its parameters are
// copies, as the record they came from may change while it waits.
OwnedTask ChatCardActions::verifyCommittedPlanRun(QString callId, std::optional<QString> planId,
                                                  QStringList entryIds) {
    APIClient* api = m_services.api;
    bool verified = false;
    try {
        const ToolEnvelope<VerifyMealEntriesRestResponse> verify =
            co_await api->request(Endpoints::verifyMealEntries(entryIds));
        // The error is tested first, so the answer's value is read only when there is none. A
        // count of zero is no success either.
        verified = !verify.error && changedSomething(*verify.value);
        if (verify.error)
            qCCritical(lcChatHistory, "[card-action] commitAndEat verify error: %s",
                       qUtf8Printable(LogRedaction::text(*verify.error)));
        else if (!verified)
            qCCritical(lcChatHistory, "[card-action] commitAndEat verify marked nothing");
    } catch (const std::exception& error) {
        qCCritical(lcChatHistory, "[card-action] commitAndEat verify failed: %s",
                   qUtf8Printable(describe(error)));
    } catch (...) {
        qCCritical(lcChatHistory,
                   "[card-action] commitAndEat verify failed: not a standard exception");
    }
    if (!verified) {
        // The plan is saved but not eaten: that is not what the user asked
        // for, so the action ends failed (keeping the plan's id and entries)
        // and the card can be tried again.
        qCCritical(lcChatHistory, "[card-action] commitAndEat: plan committed but verify failed");
        // Written as a new record, so the plan id and entries have to be put in again. Left out,
        // they would be lost to the retry, which would then commit the plan a second time.
        CardActionRecord failed = record(toString(CardActionType::commitAndEat),
                                         CardActionRecord::Status::failed, planId);
        failed.entryIds = entryIds;
        setCardAction(failed, callId);
        reportCardAction(CardActionType::commitAndEat, QStringLiteral("failed"),
                         QStringLiteral("rest"));
        co_return;
    }
    // The verify route reported the change of history. The record keeps the
    // entries it marked eaten.
    finishCardAction(callId, CardActionType::commitAndEat, planId, true, entryIds);
}

void ChatCardActions::markEaten(const QString& callId, const QStringList& entryIds) {
    // With no entries there is nothing to send to the route, so the request goes to the chat, as
    // it does for a guest.
    if (isGuestSession() || entryIds.isEmpty()) {
        fallbackToChat(CardActionType::markEaten);
        return;
    }
    const auto endpoint =
        Endpoints::verifyMealEntries(entryIds, makeChatRef(callId, CardActionType::markEaten));
    if (!passGate(callId, CardActionType::markEaten))
        return;
    // The verify answer offers no id of its own to keep, so the record's result id stays empty.
    runCardAction<VerifyMealEntriesRestResponse>(
        endpoint, CardActionType::markEaten, callId, {},
        [](const VerifyMealEntriesRestResponse&) { return std::optional<QString>(); });
}

void ChatCardActions::discardPlan(const QString& callId) {
    const auto existing = m_records.constFind(callId);
    // A plan that is saved, being saved or already discarded cannot be discarded; one whose last
    // action failed can.
    if (existing != m_records.cend() && existing->status != CardActionRecord::Status::failed)
        return;
    const bool guest = isGuestSession();
    // Done at once, without a pending state: the discard counts as soon as it is noted locally,
    // and the backend is told afterwards without its answer being waited for.
    setCardAction(record(toString(CardActionType::discarded), CardActionRecord::Status::done),
                  callId);
    m_services.mutations->bump();
    m_services.notifications->removePendingNotificationRequests(
        {QStringLiteral("reminder.openPlanNudge.") + m_session.currentDate()});
    // A guest's discard stays on the device, and the report says so.
    reportCardAction(CardActionType::discarded, QStringLiteral("done"),
                     guest ? QStringLiteral("local") : QStringLiteral("rest"));
    if (guest)
        return;
    // Without a known thread and message the backend cannot be told which call is meant, so the
    // discard stays local.
    if (const auto ref = makeChatRef(callId, CardActionType::discarded))
        postRecordToolAction(*ref);
}

QCoro::Task<> ChatCardActions::setPreferredLanguage(QString code) {
    // Nothing of this object lives in the task: the client outlives it.
    APIClient* api = m_services.api;
    // Thrown inside the coroutine, so the error reaches the caller when it awaits the task, in the
    // same way as a failed request.
    if (!api)
        throw APIError::transport(QStringLiteral("no backend client"));
    co_await sendExpectingEmptyAnswer(api, Endpoints::setPreferredLanguage(code));
}

QCoro::Task<> ChatCardActions::declineLanguagePrompt() {
    APIClient* api = m_services.api;
    if (!api)
        throw APIError::transport(QStringLiteral("no backend client"));
    co_await sendExpectingEmptyAnswer(api, Endpoints::declineLanguagePrompt());
}
