/*
 * Holds the state of linking a mentor's Google spreadsheet and moves it through its stages:
 * connecting the account, picking a file, reviewing the proposed column mapping, then syncing or
 * removing the sheet. Coroutines send requests through the shared API client and write the outcome
 * through setters, which emit a change signal. Each stage has its own busy flag and error field,
 * and several stages end by calling refreshStatus to reload the server's view. An open review is
 * identified by the id in m_mappingSession, which late answers are compared against. Edits work on
 * a copy of the loaded mapping and reach the server only through confirmMapping.
 */
#include "sheets/MentorSheetStore.h"

#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "net/SheetEndpoints.h"
#include "platform/ErrorDescription.h"
#include "platform/WebAuthenticationSession.h"
#include "sheets/GoogleOAuthCoordinator.h"
#include "sheets/SheetMappingText.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <qcoro/qcorotimer.h>

#include <limits>

Q_LOGGING_CATEGORY(lcMentorSheet, "com.kolvane.app.MentorSheetStore")

namespace {

// Marks the provisional keys of checkup fields added during a review. addCustomCheckupField hands
// them out, and mappingToSend recognises them by this prefix and swaps them for keys derived from
// labels.
const QString customPrefix = QStringLiteral("custom_");

// Returns true only when the value really changed, so the setters below emit no signal for a
// repeated write and bound views do not update for nothing. T is deduced from both arguments, so
// the field and the value must have exactly the same type, optional wrapper included.
template <class T>
bool assign(T& field, T value) {
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

MentorSheetStore::MentorSheetStore(APIClient* api, WebAuthenticationSession* webSession,
                                   QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_webSession(webSession) {
    if (webSession)
        connect(webSession, &WebAuthenticationSession::pendingChanged, this,
                &MentorSheetStore::awaitingBrowserChanged);
}

MentorSheetStore::~MentorSheetStore() {
    // The session is the app's and lives on (the store goes at sign-out):
    // left pending, it would refuse every later attempt as busy.
    if (m_isConnecting && m_webSession && m_webSession->isPending()) {
        // Cutting the connection first keeps a pendingChanged raised by cancel() from emitting
        // awaitingBrowserChanged out of a store that is being destroyed. The QObject:: qualifier
        // is needed because this class has a disconnect() of its own, which hides the inherited
        // one and removes the sheet on the server.
        QObject::disconnect(m_webSession, nullptr, this, nullptr);
        m_webSession->cancel();
    }
}

// The web session outlives this store and its pending state alone does not say who is using it, so
// it counts only while connectGoogle is running here.
bool MentorSheetStore::isAwaitingBrowser() const {
    return m_isConnecting && m_webSession && m_webSession->isPending();
}

// Leaves m_isConnecting raised: connectGoogle is still suspended in its coordinator and lowers the
// flag itself once that returns. Without a running connect the shared session is not touched.
void MentorSheetStore::cancelConnect() {
    if (m_isConnecting && m_webSession)
        m_webSession->cancel();
}

// --- Setters -------------------------------------------------------------------

void MentorSheetStore::setStatus(std::optional<MentorSheetStatus> status) {
    if (assign(m_status, std::move(status)))
        emit statusChanged();
}
void MentorSheetStore::setRefreshing(bool value) {
    if (assign(m_isRefreshing, value))
        emit refreshingChanged();
}
void MentorSheetStore::setLastErrorDescription(std::optional<QString> text) {
    if (assign(m_lastErrorDescription, std::move(text)))
        emit lastErrorDescriptionChanged();
}
void MentorSheetStore::setConnecting(bool value) {
    if (assign(m_isConnecting, value))
        emit connectingChanged();
}
void MentorSheetStore::setConnectError(std::optional<ConnectError> error) {
    if (assign(m_connectError, error))
        emit connectErrorChanged();
}
void MentorSheetStore::setPicking(bool value) {
    if (assign(m_isPicking, value))
        emit pickingChanged();
}
void MentorSheetStore::setListSession(std::optional<SpreadsheetListSession> session) {
    // A session has no equality: every write is news.
    m_listSession = std::move(session);
    // Clearing a session that is already empty signals as well, so listeners must cope with a
    // repeated "no session".
    emit spreadsheetListSessionChanged();
}
void MentorSheetStore::setPickError(std::optional<PickError> error) {
    if (assign(m_pickError, error))
        emit pickErrorChanged();
}
void MentorSheetStore::setMappingSession(std::optional<MappingSession> session) {
    if (assign(m_mappingSession, std::move(session)))
        emit mappingSessionChanged();
}
void MentorSheetStore::setMappingState(MappingState state) {
    if (assign(m_mappingState, std::move(state)))
        emit mappingStateChanged();
}
void MentorSheetStore::setMappingHint(const QString& hint) {
    if (assign(m_mappingHint, hint))
        emit mappingHintChanged();
}
void MentorSheetStore::setReanalyzing(bool value) {
    if (assign(m_isReanalyzing, value))
        emit reanalyzingChanged();
}
void MentorSheetStore::setConfirmingMapping(bool value) {
    if (assign(m_isConfirmingMapping, value))
        emit confirmingMappingChanged();
}
// Shares stagedChanged with setStagedDayTypesDifferent, so a listener has to read both staged
// values again when it fires.
void MentorSheetStore::setStagedLocation(std::optional<QString> type) {
    if (assign(m_stagedLocation, std::move(type)))
        emit stagedChanged();
}
void MentorSheetStore::setStagedDayTypesDifferent(bool value) {
    if (assign(m_stagedDayTypesDifferent, value))
        emit stagedChanged();
}
void MentorSheetStore::setConfirmError(std::optional<ConfirmMappingError> error) {
    if (assign(m_confirmError, error))
        emit confirmErrorChanged();
}
void MentorSheetStore::setSyncing(bool value) {
    if (assign(m_isSyncing, value))
        emit syncingChanged();
}
void MentorSheetStore::setRemoving(bool value) {
    if (assign(m_isRemoving, value))
        emit removingChanged();
}
void MentorSheetStore::setSyncBanner(std::optional<SyncBanner> banner) {
    if (assign(m_syncBanner, banner))
        emit syncBannerChanged();
}

// --- Status ----------------------------------------------------------------------

OwnedTask MentorSheetStore::refreshStatus() {
    setRefreshing(true);
    try {
        MentorSheetStatus status = co_await m_api->request(Endpoints::googleStatus());
        setStatus(std::move(status));
        setLastErrorDescription(std::nullopt);
    } catch (const APIError& error) {
        if (error.kind() == APIError::Case::unauthorized) {
            qCCritical(lcMentorSheet, "google status 401");
            setLastErrorDescription(QStringLiteral("unauthorized"));
        } else {
            const QString description = describe(error);
            qCCritical(lcMentorSheet, "google status failed: %s", qUtf8Printable(description));
            setLastErrorDescription(description);
        }
    } catch (const std::exception& error) {
        const QString description = describe(error);
        qCCritical(lcMentorSheet, "google status failed: %s", qUtf8Printable(description));
        setLastErrorDescription(description);
    }
    setRefreshing(false);
}

// --- Google connection -------------------------------------------------------------

MentorSheetStore::ConnectError MentorSheetStore::connectErrorFromReason(const QString& reason) {
    if (reason == QLatin1String("unauthorized"))
        return ConnectError::unauthorized;
    for (const char* network :
         {"network_error", "session_error", "session_start_failed", "invalid_url", "internal"}) {
        if (reason == QLatin1String(network))
            return ConnectError::network;
    }
    return ConnectError::invalidCallback;
}

OwnedTask MentorSheetStore::connectGoogle() {
    if (m_isConnecting)
        co_return;
    // Raised before the coordinator starts, because isAwaitingBrowser() answers false while this
    // flag is down, and a pendingChanged arriving earlier would make listeners read the wrong
    // value.
    setConnecting(true);
    setConnectError(std::nullopt);
    GoogleOAuthCoordinator coordinator(m_api, m_webSession);
    const GoogleOAuthCoordinator::Outcome outcome = co_await coordinator.connect();
    switch (outcome.kind) {
    case GoogleOAuthCoordinator::Outcome::Kind::connected:
        // Awaited while m_isConnecting is still up, so by the time the flag drops the status has
        // been asked for again and listeners do not see a finished connect beside the old status.
        co_await refreshStatus();
        break;
    // A cancelled attempt leaves the connect error empty, as it was cleared at the start: backing
    // out is not reported as a failure.
    case GoogleOAuthCoordinator::Outcome::Kind::canceled:
        break;
    case GoogleOAuthCoordinator::Outcome::Kind::failed:
        qCCritical(lcMentorSheet, "connect failed: %s",
                   qUtf8Printable(LogRedaction::text(outcome.reason)));
        setConnectError(connectErrorFromReason(outcome.reason));
        break;
    }
    setConnecting(false);
}

// --- Picking the spreadsheet -----------------------------------------------------------

OwnedTask MentorSheetStore::beginPick() {
    if (m_isPicking)
        co_return;
    setPicking(true);
    setPickError(std::nullopt);
    GoogleTokenResponse token;
    try {
        token = co_await m_api->request(Endpoints::googleToken());
    } catch (const std::exception& error) {
        const auto* api = dynamic_cast<const APIError*>(&error);
        if (api && api->kind() == APIError::Case::unauthorized)
            qCCritical(lcMentorSheet, "google token 401");
        else
            qCCritical(lcMentorSheet, "google token failed: %s", qUtf8Printable(describe(error)));
        setPickError(PickError::network);
        setPicking(false);
        co_return;
    }
    if (token.isNotConnected()) {
        // The request succeeded but the server holds no usable Google connection. The refresh that
        // follows brings the stored status in line with that answer.
        setPickError(PickError::notConnected);
        setPicking(false);
        co_await refreshStatus();
        co_return;
    }
    // The dereference relies on the isNotConnected() check above having ruled out a missing token.
    // The new id tells this list session apart from an earlier one.
    setListSession(SpreadsheetListSession{QUuid::createUuid(), *token.accessToken});
}

void MentorSheetStore::cancelPick() {
    if (!m_isPicking)
        return;
    setListSession(std::nullopt);
    setPicking(false);
}

// Second half of a pick: closes the list, registers the chosen file with the server, then opens
// the layout review. The parameters are taken by value so that the coroutine owns its strings and
// does not depend on the caller's after it suspends.
OwnedTask MentorSheetStore::confirmFile(QString fileId, QString fileName) {
    setListSession(std::nullopt);
    try {
        co_await m_api->request(Endpoints::googleConfirmFile(fileId, fileName));
    } catch (const std::exception& error) {
        const auto* api = dynamic_cast<const APIError*>(&error);
        if (api && api->kind() == APIError::Case::unauthorized) {
            qCCritical(lcMentorSheet, "confirm-file 401");
            // An expired sign-in is reported like a connection problem, whereas confirmFailed is
            // kept for the remaining errors of this request.
            setPickError(PickError::network);
        } else {
            qCCritical(lcMentorSheet, "confirm-file failed: %s", qUtf8Printable(describe(error)));
            setPickError(PickError::confirmFailed);
        }
        setPicking(false);
        co_return;
    }
    co_await refreshStatus();
    setPicking(false);
    // A delay of zero skips the timer and goes straight on. If a review was opened some other way
    // during the wait, startMapping finds m_mappingSession set and does nothing.
    if (m_reviewDelay.count() > 0)
        co_await QCoro::sleepFor(m_reviewDelay);
    startMapping(MappingSession::Source::autoAfterPick);
}

// --- Reviewing the layout ---------------------------------------------------------------

void MentorSheetStore::startMapping(MappingSession::Source source) {
    if (m_mappingSession)
        return;
    setMappingHint(QString());
    setConfirmError(std::nullopt);
    setStagedLocation(std::nullopt);
    setStagedDayTypesDifferent(false);
    setMappingState(MappingState::loading());
    setMappingSession(MappingSession{QUuid::createUuid(), source});
    // Has to come after the session is set: analyzeSheet notes the session id when it starts, and
    // without one it would discard its own answer and leave the state at loading.
    analyzeSheet(std::nullopt);
}

// Asks the server for a mapping and stores it only if the review that asked is still open. If
// review A is cancelled and B opened while A's request is running, A's answer finds B's id, does
// not match and is dropped, whether it is a mapping or an error.
OwnedTask MentorSheetStore::analyzeSheet(std::optional<QString> hint) {
    const std::optional<QUuid> session =
        m_mappingSession ? std::optional<QUuid>(m_mappingSession->id) : std::nullopt;
    // Whether the review this analysis belongs to is still the open one.
    const auto current = [this, session] {
        return session && m_mappingSession && m_mappingSession->id == *session;
    };
    try {
        AnalyzeSheetResponse response = co_await m_api->request(Endpoints::analyzeSheet(hint));
        if (!current())
            co_return;
        setMappingState(MappingState::loaded(std::move(response.mapping)));
        // A fresh mapping replaces the one the staged choices were made against, so they are
        // dropped. After a failure they are kept, and a retry does not cost the user those
        // choices.
        setStagedLocation(std::nullopt);
        setStagedDayTypesDifferent(false);
    } catch (const std::exception& error) {
        if (!current())
            co_return;
        const auto* api = dynamic_cast<const APIError*>(&error);
        if (api && api->kind() == APIError::Case::unauthorized) {
            qCCritical(lcMentorSheet, "analyze-sheet 401");
            setMappingState(MappingState::failed(QStringLiteral("unauthorized")));
        } else {
            qCCritical(lcMentorSheet, "analyze-sheet failed: %s", qUtf8Printable(describe(error)));
            setMappingState(MappingState::failed(QStringLiteral("network")));
        }
    }
}

// Runs the analysis again from the loading state, with the typed hint if there is one. A hint of
// nothing but spaces is trimmed to empty and sent as no hint at all.
OwnedTask MentorSheetStore::retryAnalysis() {
    if (!m_mappingSession)
        co_return;
    setMappingState(MappingState::loading());
    setConfirmError(std::nullopt);
    const QString hint = m_mappingHint.trimmed();
    co_await analyzeSheet(hint.isEmpty() ? std::nullopt : std::optional<QString>(hint));
}

// Unlike retryAnalysis, this needs a hint that is not blank and does not switch to loading: the
// current mapping stays in place while m_isReanalyzing marks the work. If the request fails,
// analyzeSheet replaces that mapping with the failed state.
OwnedTask MentorSheetStore::reanalyzeWithHint() {
    if (m_isReanalyzing || !m_mappingSession)
        co_return;
    const QString hint = m_mappingHint.trimmed();
    if (hint.isEmpty())
        co_return;
    setReanalyzing(true);
    setConfirmError(std::nullopt);
    co_await analyzeSheet(hint);
    setReanalyzing(false);
}

// Does not stop requests already sent. Clearing the session is what makes their later answers
// stale, as the id checks in analyzeSheet and confirmMapping then fail. A running confirm lowers
// m_isConfirmingMapping itself.
void MentorSheetStore::cancelMapping() {
    if (!m_mappingSession)
        return;
    setMappingSession(std::nullopt);
    setMappingState(MappingState::idle());
    setMappingHint(QString());
    setConfirmError(std::nullopt);
    setStagedLocation(std::nullopt);
    setStagedDayTypesDifferent(false);
}

// Builds the mapping that goes to the server, giving custom fields a key made from their label. It
// works on a copy, so the review keeps its provisional keys if the server turns the mapping down.
SheetMapping MentorSheetStore::mappingToSend(const SheetMapping& mapping) {
    SheetMapping copy = mapping;
    QSet<QString> taken;
    // The settled keys are collected in a pass of their own, because a custom field may stand
    // before a settled one in the list and would otherwise take its key.
    for (const auto& field : copy.checkupFields) {
        if (!field.key.startsWith(customPrefix))
            taken.insert(field.key);
    }
    for (auto& field : copy.checkupFields) {
        if (!field.key.startsWith(customPrefix))
            continue;
        const QString base = SheetMappingText::checkupFieldKeyFromLabel(field.label);
        // A label that yields no key leaves the field with its provisional one, which is recorded
        // as taken too.
        if (base.isEmpty()) {
            taken.insert(field.key);
            continue;
        }
        QString key = base;
        // Counts up from 2 until the key is free. With a base of "waist" and "waist" already
        // taken, the field gets "waist_2"; another custom field with the same base then gets
        // "waist_3", because each new key is added to the set.
        for (int n = 2; taken.contains(key); ++n)
            key = base + QStringLiteral("_") + QString::number(n);
        field.key = key;
        taken.insert(key);
    }
    return copy;
}

// Sends the reviewed mapping and closes the review once the server accepts it. It needs a loaded
// mapping and refuses to run twice at a time; on failure the review stays open with m_confirmError
// set.
OwnedTask MentorSheetStore::confirmMapping() {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        co_return;
    if (m_isConfirmingMapping)
        co_return;
    setConfirmingMapping(true);
    setConfirmError(std::nullopt);
    // Taken before the request suspends, so edits made while it is running do not alter what is
    // sent.
    const SheetMapping toSend = mappingToSend(*m_mappingState.mapping);
    // The review may be cancelled while the answer is on its way, and a new
    // one opened: the outcome belongs to the review that sent it only.
    const std::optional<QUuid> session =
        m_mappingSession ? std::optional<QUuid>(m_mappingSession->id) : std::nullopt;
    const auto current = [this, session] {
        return session && m_mappingSession && m_mappingSession->id == *session;
    };
    std::optional<ConfirmMappingError> failure;
    try {
        co_await m_api->request(Endpoints::confirmSheetMapping(toSend));
    } catch (const APIError& error) {
        // A 400 whose body names this code means the server wants a critical field checked first,
        // which the user can act on, so it gets its own error and no log entry. Another 400, or
        // one without a body, is handled as a general server error below.
        if (error.kind() == APIError::Case::server && error.status() == 400 && error.body() &&
            error.body()->contains(QLatin1String("low_confidence_critical_field"))) {
            failure = ConfirmMappingError::lowConfidence;
        } else if (error.kind() == APIError::Case::server) {
            // The body passes through LogRedaction before it is logged, since it is text from the
            // server and may echo parts of the request.
            qCCritical(lcMentorSheet, "confirm-mapping server %lld: %s",
                       static_cast<long long>(error.status()),
                       qUtf8Printable(error.body() ? LogRedaction::text(*error.body())
                                                   : QStringLiteral("<empty>")));
            failure = ConfirmMappingError::network;
        } else if (error.kind() == APIError::Case::unauthorized) {
            qCCritical(lcMentorSheet, "confirm-mapping 401");
            failure = ConfirmMappingError::network;
        } else {
            qCCritical(lcMentorSheet, "confirm-mapping failed: %s",
                       qUtf8Printable(describe(error)));
            failure = ConfirmMappingError::network;
        }
    } catch (const std::exception& error) {
        qCCritical(lcMentorSheet, "confirm-mapping failed: %s", qUtf8Printable(describe(error)));
        failure = ConfirmMappingError::network;
    }
    if (failure) {
        // The error is shown only in the review that sent the mapping, but the busy flag is
        // lowered either way; otherwise no later review could be confirmed.
        if (current())
            setConfirmError(*failure);
        setConfirmingMapping(false);
        co_return;
    }
    // Runs before the session check because the server has accepted the mapping even if the review
    // was cancelled meanwhile, and the stored status must reflect that.
    co_await refreshStatus();
    if (!current()) {
        // Accepted after a Cancel: the sync is on, and whatever review is
        // open now stays as it is.
        setConfirmingMapping(false);
        co_return;
    }
    setMappingSession(std::nullopt);
    setMappingState(MappingState::idle());
    setMappingHint(QString());
    setStagedLocation(std::nullopt);
    setStagedDayTypesDifferent(false);
    setConfirmingMapping(false);
}

// Gives the first section whose confidence is below 0.8, in the fixed order date column, location,
// target categories. With 0.9, 0.75 and 0.5 the answer is locationStrategy; exactly 0.8 passes. An
// empty result means either that none of the three needs a look or that no mapping is loaded.
std::optional<MentorSheetStore::ReviewSection> MentorSheetStore::firstSectionNeedingReview() const {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        return std::nullopt;
    const auto& confidence = m_mappingState.mapping->confidence;
    if (confidence.dateColumn < 0.8)
        return ReviewSection::dateColumn;
    if (confidence.locationStrategy < 0.8)
        return ReviewSection::locationStrategy;
    if (confidence.targetCategories < 0.8)
        return ReviewSection::targetCategories;
    return std::nullopt;
}

// --- Edits ----------------------------------------------------------------------------------

void MentorSheetStore::editMapping(const std::function<void(SheetMapping&)>& edit) {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        return;
    SheetMapping copy = *m_mappingState.mapping;
    edit(copy);
    setMappingState(MappingState::loaded(std::move(copy)));
}

void MentorSheetStore::editCheckupField(
    qsizetype index, const std::function<void(SheetMapping::CheckupField&)>& edit) {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        return;
    // Checked here because the lambda indexes the list directly. editMapping runs the edit at once
    // on a copy of the same list, so an index that passes here is still valid there.
    if (index < 0 || index >= m_mappingState.mapping->checkupFields.size())
        return;
    // The key stays "custom_N" while the review runs; activation sends the
    // key of the label as it is then (mappingToSend).
    editMapping([&](SheetMapping& mapping) { edit(mapping.checkupFields[index]); });
}

// Suggests a hint without overwriting one: text the user has typed, or an earlier suggestion,
// stays, and only a blank hint is filled.
void MentorSheetStore::fillHint(const QString& text) {
    if (m_mappingHint.trimmed().isEmpty())
        setMappingHint(text);
}

// These names are the ones chooseTargetLocation compares with, so both places have to change
// together. An alternative that is neither of the first two is reported as "fixedTable".
QString MentorSheetStore::targetLocationType(const TargetLocation& location) {
    if (std::holds_alternative<TargetLocation::PerDayRow>(location.value))
        return QStringLiteral("perDayRow");
    if (std::holds_alternative<TargetLocation::FixedCells>(location.value))
        return QStringLiteral("fixedCells");
    return QStringLiteral("fixedTable");
}

void MentorSheetStore::setLoggedColumn(const QString& key, const QString& column) {
    editMapping([&](SheetMapping& mapping) {
        mapping.loggedDataColumns.insert(key, LoggedDataColumn{column});
    });
}

// Changes one member of the split stored under "training" and keeps the others. The existing split
// is read first because the entry is replaced as a whole; if there is none, or the entry holds
// another kind of column, the split starts empty. An empty column clears that member.
void MentorSheetStore::setTrainingSplitColumn(TrainingSplitMember member,
                                              std::optional<QString> column) {
    editMapping([&](SheetMapping& mapping) {
        const QString key = QStringLiteral("training");
        LoggedDataColumn::TrainingSplit split;
        if (const auto found = mapping.loggedDataColumns.constFind(key);
            found != mapping.loggedDataColumns.constEnd()) {
            if (const auto existing = found->trainingSplit())
                split = *existing;
        }
        switch (member) {
        case TrainingSplitMember::session:
            split.session = column;
            break;
        case TrainingSplitMember::steps:
            split.steps = column;
            break;
        case TrainingSplitMember::cardioMins:
            split.cardioMins = column;
            break;
        case TrainingSplitMember::cardioType:
            split.cardioType = column;
            break;
        case TrainingSplitMember::abs:
            split.abs = column;
            break;
        case TrainingSplitMember::sleepH:
            split.sleepH = column;
            break;
        }
        mapping.loggedDataColumns.insert(key, LoggedDataColumn{split});
    });
}

// Stages a different layout instead of editing the mapping, as the new layout's cells are not
// known yet: the suggested hint is there for a new analysis to work from. Choosing the layout the
// mapping already has withdraws the staged choice but leaves the hint alone.
void MentorSheetStore::chooseTargetLocation(const QString& type) {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        return;
    if (type == targetLocationType(m_mappingState.mapping->targetLocation)) {
        setStagedLocation(std::nullopt);
        return;
    }
    setStagedLocation(type);
    if (type == QLatin1String("perDayRow"))
        fillHint(tr("My targets are written on each day's row, next to my logged numbers."));
    else if (type == QLatin1String("fixedCells"))
        fillHint(tr("My targets are in fixed cells that stay in one place."));
    else if (type == QLatin1String("fixedTable"))
        fillHint(tr("My targets are in a small table for training vs rest days, not on each "
                    "day's row."));
}

// Can be applied directly, since one category for every day needs nothing more from the sheet. The
// confidence goes to 1.0 because the user has settled the question, so firstSectionNeedingReview
// no longer stops at it.
void MentorSheetStore::markDayTypesSame() {
    if (m_mappingState.kind != MappingState::Kind::loaded)
        return;
    editMapping([](SheetMapping& mapping) {
        mapping.targetCategories = {SheetMapping::TargetCategory{QStringLiteral("default"),
                                                                 QStringLiteral("Default"), 1.0}};
        mapping.confidence.targetCategories = 1.0;
    });
    setStagedDayTypesDifferent(false);
}

void MentorSheetStore::markDayTypesDifferent() {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping)
        return;
    // With two or more categories the mapping already tells day types apart, so there is nothing
    // to stage.
    if (m_mappingState.mapping->targetCategories.size() >= 2)
        return;
    setStagedDayTypesDifferent(true);
    // The suggestion ends open on purpose: the user completes it with the place where the sheet
    // marks the day type.
    fillHint(tr("My training and rest days have different targets. In the sheet they are marked "
                "in: "));
}

// Appends a text field under the next free provisional key. Keys "custom_2" and "custom_7" lead to
// "custom_8", and with no numbered custom key the first is "custom_1". Counting from the largest
// number rather than the field count avoids a clash after a removal: with only "custom_2" left,
// the count would give "custom_2" again.
void MentorSheetStore::addCustomCheckupField() {
    editMapping([](SheetMapping& mapping) {
        std::optional<qint64> largest;
        for (const auto& field : mapping.checkupFields) {
            if (!field.key.startsWith(customPrefix))
                continue;
            const QString rest = field.key.mid(customPrefix.size());
            // Only a suffix that is wholly a number takes part, so a key such as "custom_abc" is
            // passed over.
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!digits.match(rest).hasMatch())
                continue;
            bool ok = false;
            const qint64 number = rest.toLongLong(&ok);
            // The conversion fails for a number too large for qint64; such a key is skipped and
            // does not influence the next one.
            if (ok && (!largest || number > *largest))
                largest = number;
        }
        // Past the largest number there is none: count on from the number of
        // fields instead, which is free since no key can hold a larger one.
        qint64 next = 1;
        if (largest)
            next = *largest == std::numeric_limits<qint64>::max()
                       ? static_cast<qint64>(mapping.checkupFields.size()) + 1
                       : *largest + 1;
        SheetMapping::CheckupField field;
        field.key = customPrefix + QString::number(next);
        field.type = SheetMapping::CheckupField::FieldType::text;
        // The user adds this field by hand, so there is no guess for them to confirm.
        field.confidence = 1.0;
        mapping.checkupFields.append(field);
    });
}

void MentorSheetStore::setCheckupFieldLabel(qsizetype index, const QString& label) {
    editCheckupField(index, [&](SheetMapping::CheckupField& field) { field.label = label; });
}
void MentorSheetStore::setCheckupFieldColumn(qsizetype index, const QString& column) {
    editCheckupField(index, [&](SheetMapping::CheckupField& field) { field.column = column; });
}
void MentorSheetStore::setCheckupFieldType(qsizetype index,
                                           SheetMapping::CheckupField::FieldType type) {
    editCheckupField(index, [&](SheetMapping::CheckupField& field) { field.type = type; });
}
void MentorSheetStore::setCheckupFieldRequired(qsizetype index, bool required) {
    editCheckupField(index, [&](SheetMapping::CheckupField& field) { field.required = required; });
}
void MentorSheetStore::setCheckupFieldTraining(qsizetype index, const QStringList& typeIds,
                                               std::optional<QString> category) {
    editCheckupField(index, [&](SheetMapping::CheckupField& field) {
        // An empty selection is stored as no value, so "no training types" has one form in the
        // mapping and not two.
        field.trainingTypeIds =
            typeIds.isEmpty() ? std::nullopt : std::optional<QStringList>(typeIds);
        field.trainingCategory = category;
    });
}
void MentorSheetStore::confirmCheckupField(qsizetype index) {
    editCheckupField(index, [](SheetMapping::CheckupField& field) { field.confidence = 1.0; });
}
// Repeats the bounds check because it goes to editMapping directly, not through editCheckupField.
// Fields after the removed one move down by one, so indexes held by a caller are out of date
// afterwards.
void MentorSheetStore::removeCheckupField(qsizetype index) {
    if (m_mappingState.kind != MappingState::Kind::loaded || !m_mappingState.mapping || index < 0 ||
        index >= m_mappingState.mapping->checkupFields.size())
        return;
    editMapping([&](SheetMapping& mapping) { mapping.checkupFields.removeAt(index); });
}

// Records that the user accepts a section as it stands. The value 1.0 lies above the 0.8 limit in
// firstSectionNeedingReview; the effective rule, logged columns and locale are not looked at
// there, so confirming them does not change its result.
void MentorSheetStore::confirmConfidence(ConfidenceField field) {
    editMapping([field](SheetMapping& mapping) {
        auto& c = mapping.confidence;
        switch (field) {
        case ConfidenceField::dateColumn:
            c.dateColumn = 1.0;
            break;
        case ConfidenceField::locationStrategy:
            c.locationStrategy = 1.0;
            break;
        case ConfidenceField::effectiveRule:
            c.effectiveRule = 1.0;
            break;
        case ConfidenceField::targetCategories:
            c.targetCategories = 1.0;
            break;
        case ConfidenceField::loggedDataColumns:
            c.loggedDataColumns = 1.0;
            break;
        case ConfidenceField::locale:
            c.locale = 1.0;
            break;
        }
    });
}

void MentorSheetStore::setEffectiveRule(const EffectiveRule& rule) {
    editMapping([&](SheetMapping& mapping) { mapping.effectiveRule = rule; });
}
void MentorSheetStore::setDecimalSeparator(const QString& separator) {
    editMapping([&](SheetMapping& mapping) { mapping.locale.decimalSeparator = separator; });
}
void MentorSheetStore::setDateFormat(const QString& format) {
    editMapping([&](SheetMapping& mapping) { mapping.locale.dateFormat = format; });
}

// --- Sync now and removal -------------------------------------------------------------------

OwnedTask MentorSheetStore::syncNow() {
    if (m_isSyncing)
        co_return;
    setSyncing(true);
    setSyncBanner(std::nullopt);
    std::optional<SyncMentorSheetResponse> response;
    // Remembered for later because C++ does not allow co_await inside a catch handler, and this
    // outcome also needs a status refresh.
    bool notFound = false;
    try {
        response = co_await m_api->request(Endpoints::syncMentorSheet());
    } catch (const std::exception& error) {
        const auto* api = dynamic_cast<const APIError*>(&error);
        // Only the log entry differs for a 401: neither response nor notFound is set, so it ends
        // in the network banner like other failures.
        if (api && api->kind() == APIError::Case::unauthorized) {
            qCCritical(lcMentorSheet, "sync-now 401");
        } else if (api && api->kind() == APIError::Case::server && api->status() == 404) {
            notFound = true;
        } else {
            qCCritical(lcMentorSheet, "sync-now failed: %s", qUtf8Printable(describe(error)));
        }
    }
    if (response) {
        // The status is reloaded first, so the banner with the number of inserted entries appears
        // after the refresh has finished.
        co_await refreshStatus();
        if (response->status == QLatin1String("paused"))
            setSyncBanner(SyncBanner{SyncBanner::Kind::paused, 0});
        else
            setSyncBanner(SyncBanner{SyncBanner::Kind::success, response->inserted});
    } else if (notFound) {
        setSyncBanner(SyncBanner{SyncBanner::Kind::notFound, 0});
        co_await refreshStatus();
    } else {
        setSyncBanner(SyncBanner{SyncBanner::Kind::network, 0});
    }
    setSyncing(false);
}

// Removes the sheet link on the server; it is not the signal function of QObject, which has to be
// called by its qualified name in this class.
OwnedTask MentorSheetStore::disconnect() {
    if (m_isRemoving)
        co_return;
    setRemoving(true);
    setSyncBanner(std::nullopt);
    bool failed = false;
    try {
        co_await m_api->request(Endpoints::disconnectMentorSheet());
    } catch (const std::exception& error) {
        const auto* api = dynamic_cast<const APIError*>(&error);
        // A 404 means there is no link left to remove, which is the result asked for, so it counts
        // as success. Other errors, a 401 included, set failed.
        if (!(api && api->kind() == APIError::Case::server && api->status() == 404)) {
            qCCritical(lcMentorSheet, "disconnect failed: %s", qUtf8Printable(describe(error)));
            failed = true;
        }
    }
    // Done after a failure too, since an error such as a lost answer does not tell whether the
    // server removed the link. The banner waits until the refresh is over.
    co_await refreshStatus();
    if (failed)
        setSyncBanner(SyncBanner{SyncBanner::Kind::network, 0});
    setRemoving(false);
}
