/*
 * Holds the choice of training types and their minutes, and sends it as a batch of sessions or as
 * a skip. loadTypes() puts the suggested type in place at once and then replaces the list with the
 * fetched catalogue. submitLog() and skipTraining() share one in-flight flag, set by begin() and
 * cleared by finish(), so one excludes the other. The three coroutines are static and take copies
 * of what they need; they reach the card through a QPointer that they test after the await.
 */
#include "day/CatchUpTrainingCardModel.h"

#include "day/TrainingEndpoints.h"
#include "day/TrainingLog.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

// The match is exact and case-sensitive; any other value kind means the type takes no minutes.
bool CatchUpTrainingCardModel::takesMinutes(const TrainingTypeItem& type) {
    return type.sheetValueKind == QStringLiteral("minutes");
}

std::optional<qint64> CatchUpTrainingCardModel::parseMinutes(const QString& text) {
    return TrainingLog::minutesOf(text);
}

TrainingSessionInput
CatchUpTrainingCardModel::sessionInput(const TrainingTypeItem& type,
                                       const QHash<QString, QString>& durationTexts) {
    return TrainingLog::sessionInput(type, durationTexts);
}

CatchUpTrainingCardModel::CatchUpTrainingCardModel(APIClient* api, const Clock* clock,
                                                   Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_inputs(std::move(inputs)) {
    // now() dereferences the clock without a test, so callers must pass one that outlives the
    // card.
    Q_ASSERT(m_clock);
}

QDateTime CatchUpTrainingCardModel::now() const {
    return m_clock->now();
}

QList<TrainingTypeItem> CatchUpTrainingCardModel::selectedTypes() const {
    return TrainingLog::chosenTypes(m_allTypes, m_selectedIds);
}

// The suggestion is applied on the first call only, so a later showing does not bring back a type
// the user has removed. The fetch runs on every call.
void CatchUpTrainingCardModel::loadTypes() {
    if (!m_didInit) {
        m_didInit = true;
        if (const auto& suggestion = m_inputs.trainingSuggestion) {
            // Stands in until the catalogue arrives, so the suggested type can be shown and logged
            // without waiting for the fetch.
            TrainingTypeItem provisional;
            provisional.id = suggestion->typeId;
            provisional.name = suggestion->type;
            provisional.sortOrder = 0;
            m_allTypes = {provisional};
            m_selectedIds = {suggestion->typeId};
            emit changed();
        }
    }
    runFetch(this, m_api);
}

QCoro::Task<> CatchUpTrainingCardModel::runFetch(QPointer<CatchUpTrainingCardModel> card,
                                                 APIClient* api) {
    std::optional<ListTrainingTypesResponse> catalogue;
    try {
        const auto envelope = co_await api->request(Endpoints::listTrainingTypes(), card.data());
        if (!envelope.error)
            catalogue = envelope.value;
    } catch (const std::exception&) {
        // A failed fetch changes nothing; the provisional type stays usable.
    }
    // Covers a card that has gone, a thrown error and an error in the envelope alike: the list and
    // the choice stay as they were.
    if (!card || !catalogue)
        co_return;
    card->m_allTypes = catalogue->types;
    // Uses the selection as it is now, not as it was when the fetch began, so choices made during
    // the wait are taken into account. The new list must be in place first, as the ids are checked
    // against it.
    card->m_selectedIds = TrainingLog::knownIds(card->m_allTypes, card->m_selectedIds);
    emit card->changed();
}

void CatchUpTrainingCardModel::setSelectedIds(const QSet<QString>& ids) {
    if (ids == m_selectedIds)
        return;
    m_selectedIds = ids;
    emit changed();
}

void CatchUpTrainingCardModel::toggleSelected(const QString& typeId) {
    QSet<QString> ids = m_selectedIds;
    // QSet::remove() returns false when the id was not there, which is the case where it has to be
    // added.
    if (!ids.remove(typeId))
        ids.insert(typeId);
    setSelectedIds(ids);
}

void CatchUpTrainingCardModel::removeSelected(const QString& typeId) {
    QSet<QString> ids = m_selectedIds;
    // Removing an id that is not chosen leaves the set equal, so setSelectedIds() emits nothing.
    ids.remove(typeId);
    setSelectedIds(ids); // the minutes text stays for a later choice
}

void CatchUpTrainingCardModel::setDurationText(const QString& typeId, const QString& text) {
    // value() gives an empty string for a missing key too, so contains() is needed to tell the
    // cases apart: a first empty text is stored and signalled, a second one is not.
    if (m_durationTexts.value(typeId) == text && m_durationTexts.contains(typeId))
        return;
    m_durationTexts.insert(typeId, text);
    emit changed();
}

void CatchUpTrainingCardModel::openTypeList() {
    Haptics::impact(HapticImpactStyle::light);
    if (m_showTypeList)
        return;
    m_showTypeList = true;
    emit changed();
}

void CatchUpTrainingCardModel::closeTypeList() {
    if (!m_showTypeList)
        return;
    m_showTypeList = false;
    emit changed();
}

void CatchUpTrainingCardModel::acceptAddedType(const TrainingTypeItem& type) {
    TrainingLog::addChosen(m_allTypes, m_selectedIds, type);
    emit changed();
}

// Clears the last error as well, so a retry does not show the old message while it runs.
void CatchUpTrainingCardModel::begin() {
    m_inFlight = true;
    m_errorText.reset();
    emit changed();
}

// The text and the flag are both set before the signal, so a listener sees the finished state in
// one step.
void CatchUpTrainingCardModel::finish(bool ok) {
    if (!ok)
        m_errorText = CatchUpCards::failureText();
    m_inFlight = false;
    emit changed();
}

void CatchUpTrainingCardModel::submitLog() {
    // Repeats the test of canSubmit(), so a second tap during a request sends nothing.
    if (m_selectedIds.isEmpty() || m_inFlight)
        return;
    begin();
    // The sessions are built before the first await, so edits made while the request runs do not
    // reach it.
    QList<TrainingSessionInput> sessions;
    for (const TrainingTypeItem& type : selectedTypes())
        sessions.append(sessionInput(type, m_durationTexts));
    runLog(this, m_api, m_inputs, sessions);
}

QCoro::Task<> CatchUpTrainingCardModel::runLog(QPointer<CatchUpTrainingCardModel> card,
                                               APIClient* api, Inputs inputs,
                                               QList<TrainingSessionInput> sessions) {
    // No value means the logging failed; the ids are kept because the undo needs them.
    const std::optional<QStringList> ids =
        co_await TrainingLog::logSessions(api, sessions, inputs.date);
    if (ids) {
        Haptics::impact(HapticImpactStyle::medium);
        if (inputs.onAnswered)
            inputs.onAnswered(QStringLiteral("Training logged"), TrainingLog::undo(api, *ids));
    }
    // Tested after onAnswered, since the host's callback may have removed the card.
    if (card)
        card->finish(ids.has_value());
}

void CatchUpTrainingCardModel::skipTraining() {
    if (m_inFlight)
        return;
    begin();
    runSkip(this, m_api, m_inputs);
}

// The host's onSettled is handed on with the request, so it does not depend on the card being
// alive; only finish() does.
QCoro::Task<> CatchUpTrainingCardModel::runSkip(QPointer<CatchUpTrainingCardModel> card,
                                                APIClient* api, Inputs inputs) {
    const bool skipped = co_await CatchUpCards::skipAndSettle(api, inputs.slot.slotId, inputs.date,
                                                              inputs.onSettled);
    if (card)
        card->finish(skipped);
}
