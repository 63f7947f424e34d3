#pragma once

#include "platform/OwnedTask.h"
#include "sheets/GoogleDriveClient.h"

#include <QObject>
#include <QTimer>

#include <memory>

class Clock;

// The spreadsheet picker: lists the user's spreadsheets from Drive with the
// session's token, narrows them by name 280 ms after the last keystroke
// (cancelling the search before it, request included), and hands the chosen
// file to `onPicked`. It never closes itself: the store closes it.
class SpreadsheetPickerModel : public QObject {
    Q_OBJECT

public:
    enum class Phase {
        loading,
        loaded,
        failed
    };
    enum class FailureReason {
        unauthorized,
        network
    };
    struct Row {
        QString id;
        QString name;
        std::optional<QString> modifiedLabel;
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Fields {
        Phase phase = Phase::loading;
        QString failureMessage;
        QList<Row> rows;
        bool showsSearch = false;
        QString emptyText; // loaded without rows
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    static constexpr int searchDelayMs = 280;
    static constexpr int pageSize = 50;

    SpreadsheetPickerModel(GoogleDriveClient drive, const Clock* clock, QString accessToken,
                           QObject* parent = nullptr);
    ~SpreadsheetPickerModel() override;

    static QString message(FailureReason reason);

    Phase phase() const { return m_phase; }
    std::optional<FailureReason> failure() const { return m_failure; }
    const QList<DriveSpreadsheet>& files() const { return m_files; }
    const QString& search() const { return m_search; }
    Fields fields() const;

    // The first load, when the picker is first shown.
    void shown();
    void retry();
    void setSearch(const QString& search);
    void pick(const QString& id);

signals:
    void changed();
    void picked(const QString& fileId, const QString& fileName);

private:
    struct Load;
    OwnedTask load(std::shared_ptr<Load> run);
    std::shared_ptr<Load> startLoad();
    void cancelSearchLoad();

    GoogleDriveClient m_drive;
    const Clock* m_clock;
    QString m_token;
    QList<DriveSpreadsheet> m_files;
    QString m_search;
    Phase m_phase = Phase::loading;
    std::optional<FailureReason> m_failure;
    bool m_started = false;
    QTimer m_searchTimer;
    std::shared_ptr<Load> m_searchLoad;
    std::shared_ptr<Load> m_firstLoad;
};
