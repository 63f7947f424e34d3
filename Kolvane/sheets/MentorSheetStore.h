#pragma once

#include "net/MentorSheetStatus.h"
#include "net/SheetMapping.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class APIClient;
class WebAuthenticationSession;

// The picker's session: a fresh id for every Drive token, so that each token
// shows a fresh picker.
struct SpreadsheetListSession {
    QUuid id;
    QString accessToken;
};

// One review of the analysed layout.
struct MappingSession {
    enum class Source {
        autoAfterPick,
        manual
    };
    QUuid id;
    Source source = Source::manual;
    friend bool operator==(const MappingSession&, const MappingSession&) = default;
};

// The link between the account and the coach's spreadsheet: the backend's
// status of it, the flows that connect Google, pick the sheet, review its
// layout, sync and remove it, each flow's busy flag and error, and the
// banner after a sync or removal. One per signed-in shell; nothing of it is
// kept on disk. Every setter notifies only when the value differs (the picker
// session always notifies). No operation throws: each failure ends in one of
// the error fields and is logged once.
class MentorSheetStore : public QObject {
    Q_OBJECT

public:
    enum class ConnectError {
        unauthorized,
        network,
        invalidCallback
    };
    enum class PickError {
        notConnected,
        network,
        confirmFailed
    };
    enum class ConfirmMappingError {
        lowConfidence,
        network
    };

    struct MappingState {
        enum class Kind {
            idle,
            loading,
            loaded,
            failed
        };
        Kind kind = Kind::idle;
        std::optional<SheetMapping> mapping; // loaded
        QString reason;                      // failed: "unauthorized" or "network"

        static MappingState idle() { return {}; }
        static MappingState loading() { return {Kind::loading, std::nullopt, {}}; }
        static MappingState loaded(SheetMapping mapping) {
            return {Kind::loaded, std::move(mapping), {}};
        }
        static MappingState failed(QString reason) {
            return {Kind::failed, std::nullopt, std::move(reason)};
        }
        friend bool operator==(const MappingState&, const MappingState&) = default;
    };

    struct SyncBanner {
        enum class Kind {
            success,
            paused,
            notFound,
            network
        };
        Kind kind = Kind::success;
        qint64 rowsInserted = 0; // success only
        friend bool operator==(const SyncBanner& a, const SyncBanner& b) {
            return a.kind == b.kind &&
                   (a.kind != Kind::success || a.rowsInserted == b.rowsInserted);
        }
    };

    // The critical questions of the review, in the order they are checked.
    enum class ReviewSection {
        dateColumn,
        locationStrategy,
        targetCategories
    };

    // Members of the training split that the review can move.
    enum class TrainingSplitMember {
        session,
        steps,
        cardioMins,
        cardioType,
        abs,
        sleepH
    };

    MentorSheetStore(APIClient* api, WebAuthenticationSession* webSession,
                     QObject* parent = nullptr);
    // A browser attempt this store still waits for ends with it.
    ~MentorSheetStore() override;

    // How long the review waits after a chosen file was accepted.
    void setReviewDelay(std::chrono::milliseconds delay) { m_reviewDelay = delay; }

    // --- State ---------------------------------------------------------------
    const std::optional<MentorSheetStatus>& status() const { return m_status; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString>& lastErrorDescription() const { return m_lastErrorDescription; }
    bool isConnecting() const { return m_isConnecting; }
    std::optional<ConnectError> connectError() const { return m_connectError; }
    bool isPicking() const { return m_isPicking; }
    const std::optional<SpreadsheetListSession>& spreadsheetListSession() const {
        return m_listSession;
    }
    std::optional<PickError> pickError() const { return m_pickError; }
    const std::optional<MappingSession>& mappingSession() const { return m_mappingSession; }
    const MappingState& mappingState() const { return m_mappingState; }
    const QString& mappingHint() const { return m_mappingHint; }
    bool isReanalyzing() const { return m_isReanalyzing; }
    bool isConfirmingMapping() const { return m_isConfirmingMapping; }
    const std::optional<QString>& stagedTargetLocationType() const { return m_stagedLocation; }
    bool stagedDayTypesDifferent() const { return m_stagedDayTypesDifferent; }
    std::optional<ConfirmMappingError> confirmError() const { return m_confirmError; }
    bool isSyncing() const { return m_isSyncing; }
    bool isRemoving() const { return m_isRemoving; }
    const std::optional<SyncBanner>& syncBanner() const { return m_syncBanner; }

    // Views write these through the same rule.
    void setConnectError(std::optional<ConnectError> error);
    void setPickError(std::optional<PickError> error);
    void setConfirmError(std::optional<ConfirmMappingError> error);
    void setSyncBanner(std::optional<SyncBanner> banner);
    void setMappingHint(const QString& hint);
    void setMappingState(MappingState state);

    // --- Status ----------------------------------------------------------------
    OwnedTask refreshStatus();

    // --- Google connection -----------------------------------------------------
    OwnedTask connectGoogle();
    // Whether the connection waits for the browser to come back, and the
    // app's own Cancel of that wait.
    bool isAwaitingBrowser() const;
    void cancelConnect();
    static ConnectError connectErrorFromReason(const QString& reason);

    // --- Picking the spreadsheet -------------------------------------------------
    OwnedTask beginPick();
    void cancelPick();
    OwnedTask confirmFile(QString fileId, QString fileName);

    // --- Reviewing the layout ------------------------------------------------------
    void startMapping(MappingSession::Source source);
    OwnedTask retryAnalysis();
    OwnedTask reanalyzeWithHint();
    void cancelMapping();
    OwnedTask confirmMapping();
    std::optional<ReviewSection> firstSectionNeedingReview() const;
    // The copy of `mapping` that activation sends: each field still keyed
    // "custom_…" takes the key of its label; a key already used by another
    // field gets "_2", "_3", … so that no two fields share one.
    static SheetMapping mappingToSend(const SheetMapping& mapping);

    // --- Edits during the review (nothing unless a mapping is loaded) -------------
    void setLoggedColumn(const QString& key, const QString& column);
    void setTrainingSplitColumn(TrainingSplitMember member, std::optional<QString> column);
    void chooseTargetLocation(const QString& type);
    void markDayTypesSame();
    void markDayTypesDifferent();
    void addCustomCheckupField();
    void setCheckupFieldLabel(qsizetype index, const QString& label);
    void setCheckupFieldColumn(qsizetype index, const QString& column);
    void setCheckupFieldType(qsizetype index, SheetMapping::CheckupField::FieldType type);
    void setCheckupFieldRequired(qsizetype index, bool required);
    void setCheckupFieldTraining(qsizetype index, const QStringList& typeIds,
                                 std::optional<QString> category);
    void confirmCheckupField(qsizetype index);
    void removeCheckupField(qsizetype index);
    // Sets one confidence of the loaded mapping to 1.0 (the user vouched for it).
    enum class ConfidenceField {
        dateColumn,
        locationStrategy,
        effectiveRule,
        targetCategories,
        loggedDataColumns,
        locale
    };
    void confirmConfidence(ConfidenceField field);
    void setEffectiveRule(const EffectiveRule& rule);
    void setDecimalSeparator(const QString& separator);
    void setDateFormat(const QString& format);

    // --- Sync now and removal ----------------------------------------------------
    OwnedTask syncNow();
    OwnedTask disconnect();

    // The type name of a target location: "perDayRow", "fixedCells", "fixedTable".
    static QString targetLocationType(const TargetLocation& location);

signals:
    void awaitingBrowserChanged();
    void statusChanged();
    void refreshingChanged();
    void lastErrorDescriptionChanged();
    void connectingChanged();
    void connectErrorChanged();
    void pickingChanged();
    void spreadsheetListSessionChanged();
    void pickErrorChanged();
    void mappingSessionChanged();
    void mappingStateChanged();
    void mappingHintChanged();
    void reanalyzingChanged();
    void confirmingMappingChanged();
    void stagedChanged();
    void confirmErrorChanged();
    void syncingChanged();
    void removingChanged();
    void syncBannerChanged();

private:
    // Runs the analysis for the review `sessionId`; a result that arrives
    // after that review closed or another opened is dropped.
    OwnedTask analyzeSheet(std::optional<QString> hint);
    void editMapping(const std::function<void(SheetMapping&)>& edit);
    void editCheckupField(qsizetype index,
                          const std::function<void(SheetMapping::CheckupField&)>& edit);
    void fillHint(const QString& text);

    void setStatus(std::optional<MentorSheetStatus> status);
    void setRefreshing(bool value);
    void setLastErrorDescription(std::optional<QString> text);
    void setConnecting(bool value);
    void setPicking(bool value);
    void setListSession(std::optional<SpreadsheetListSession> session);
    void setMappingSession(std::optional<MappingSession> session);
    void setReanalyzing(bool value);
    void setConfirmingMapping(bool value);
    void setStagedLocation(std::optional<QString> type);
    void setStagedDayTypesDifferent(bool value);
    void setSyncing(bool value);
    void setRemoving(bool value);

    APIClient* m_api;
    QPointer<WebAuthenticationSession> m_webSession; // the app's, outlives the store
    std::chrono::milliseconds m_reviewDelay{400};

    std::optional<MentorSheetStatus> m_status;
    bool m_isRefreshing = false;
    std::optional<QString> m_lastErrorDescription;
    bool m_isConnecting = false;
    std::optional<ConnectError> m_connectError;
    bool m_isPicking = false;
    std::optional<SpreadsheetListSession> m_listSession;
    std::optional<PickError> m_pickError;
    std::optional<MappingSession> m_mappingSession;
    MappingState m_mappingState;
    QString m_mappingHint;
    bool m_isReanalyzing = false;
    bool m_isConfirmingMapping = false;
    std::optional<QString> m_stagedLocation;
    bool m_stagedDayTypesDifferent = false;
    std::optional<ConfirmMappingError> m_confirmError;
    bool m_isSyncing = false;
    bool m_isRemoving = false;
    std::optional<SyncBanner> m_syncBanner;
};
