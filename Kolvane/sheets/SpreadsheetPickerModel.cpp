/*
 * Loads one page of the user's Drive spreadsheets and turns the result into the fields a view
 * shows. The first show, a retry and the search timer all go through startLoad, which makes a Load
 * and runs the load coroutine with it. The coroutine writes the files, phase and failure and emits
 * changed, after which fields() gives a fresh snapshot. The Load is shared between the coroutine
 * and the model, so that the model can cancel a run that is still waiting.
 */
#include "sheets/SpreadsheetPickerModel.h"

#include "day/RelativeDayFormat.h"
#include "platform/Clock.h"

#include <QCoreApplication>

struct SpreadsheetPickerModel::Load {
    bool cancelled = false;
    // Destroying it aborts the request.
    std::unique_ptr<QObject> scope = std::make_unique<QObject>();
    // The flag is set before the scope goes: should the abort resume the waiting coroutine at
    // once, it already finds itself cancelled.
    void cancel() {
        cancelled = true;
        scope.reset();
    }
};

SpreadsheetPickerModel::SpreadsheetPickerModel(GoogleDriveClient drive, const Clock* clock,
                                               QString accessToken, QObject* parent)
    : QObject(parent)
    , m_drive(std::move(drive))
    , m_clock(clock)
    , m_token(std::move(accessToken)) {
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(searchDelayMs);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { m_searchLoad = startLoad(); });
}

// load() writes to members of this object after its wait, so these runs are cancelled before the
// members go.
SpreadsheetPickerModel::~SpreadsheetPickerModel() {
    if (m_searchLoad)
        m_searchLoad->cancel();
    if (m_firstLoad)
        m_firstLoad->cancel();
}

QString SpreadsheetPickerModel::message(FailureReason reason) {
    switch (reason) {
    case FailureReason::unauthorized:
        return QCoreApplication::translate(
            "SpreadsheetPicker", "Google access expired. Close this sheet and reconnect.");
    case FailureReason::network:
        return QCoreApplication::translate(
            "SpreadsheetPicker",
            "Couldn't reach Google Drive. Check your connection and try again.");
    }
    return {};
}

SpreadsheetPickerModel::Fields SpreadsheetPickerModel::fields() const {
    Fields fields;
    fields.phase = m_phase;
    if (m_phase == Phase::failed && m_failure)
        fields.failureMessage = message(*m_failure);
    fields.showsSearch = m_phase == Phase::loaded;
    if (m_phase == Phase::loaded) {
        // Without a clock the time is invalid, and the rows get no modified label.
        const QDateTime now = m_clock ? m_clock->now() : QDateTime();
        for (const DriveSpreadsheet& file : m_files) {
            Row row{file.id, file.name, std::nullopt};
            if (file.modifiedTime && now.isValid())
                row.modifiedLabel = RelativeDayFormat::agoLabel(*file.modifiedTime, true, now);
            fields.rows << row;
        }
        if (m_files.isEmpty()) {
            // The trimmed copy only chooses the text. A search of two spaces counts as no search
            // and gives the "in your Drive yet" text; otherwise the message quotes the search as
            // typed.
            QString trimmed = m_search;
            while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
                trimmed.chop(1);
            fields.emptyText = trimmed.isEmpty()
                                   ? QCoreApplication::translate(
                                         "SpreadsheetPicker", "No spreadsheets in your Drive yet.")
                                   : QCoreApplication::translate("SpreadsheetPicker",
                                                                 "No spreadsheets match \"%1\".")
                                         .arg(m_search);
        }
    }
    return fields;
}

void SpreadsheetPickerModel::shown() {
    // A picker that is hidden and shown again keeps its list and doesn't load a second time.
    if (m_started)
        return;
    m_started = true;
    m_firstLoad = startLoad();
}

void SpreadsheetPickerModel::retry() {
    // Not cancelled by a later search.
    startLoad();
}

// Covers both stages of a search: one still waiting for the timer, and one whose request is
// already running.
void SpreadsheetPickerModel::cancelSearchLoad() {
    m_searchTimer.stop();
    if (m_searchLoad) {
        m_searchLoad->cancel();
        m_searchLoad.reset();
    }
}

void SpreadsheetPickerModel::setSearch(const QString& search) {
    if (search == m_search)
        return;
    m_search = search;
    cancelSearchLoad();
    // Started after m_search is set, because the load reads m_search when the timer fires. Each
    // change restarts the full delay.
    m_searchTimer.start();
}

void SpreadsheetPickerModel::pick(const QString& id) {
    // An id that is no longer in the list is ignored.
    for (const DriveSpreadsheet& file : std::as_const(m_files)) {
        if (file.id == id) {
            emit picked(file.id, file.name);
            return;
        }
    }
}

std::shared_ptr<SpreadsheetPickerModel::Load> SpreadsheetPickerModel::startLoad() {
    auto run = std::make_shared<Load>();
    // The coroutine holds its own shared pointer, so the Load outlives a reset of m_searchLoad
    // during the wait.
    load(run);
    return run;
}

OwnedTask SpreadsheetPickerModel::load(std::shared_ptr<Load> run) {
    // Goes back to loading only when no files are held. A search that starts with rows on screen
    // leaves them there until its result arrives.
    if (m_files.isEmpty() && m_phase != Phase::loading) {
        m_phase = Phase::loading;
        emit changed();
    }
    try {
        QList<DriveSpreadsheet> files =
            co_await m_drive.listSpreadsheets(m_token, m_search, pageSize, run->scope.get());
        // Checked before any member is touched, because after a cancel the model may be gone or a
        // newer search may be running.
        if (run->cancelled)
            co_return;
        m_files = std::move(files);
        m_phase = Phase::loaded;
        m_failure.reset();
    } catch (const std::exception& error) {
        if (run->cancelled)
            co_return;
        // Only Drive's own unauthorized error asks for a reconnect; any other exception is shown
        // as a network failure.
        const auto* drive = dynamic_cast<const GoogleDriveError*>(&error);
        m_files.clear();
        m_phase = Phase::failed;
        m_failure = drive && drive->kind() == GoogleDriveError::Case::unauthorized
                        ? FailureReason::unauthorized
                        : FailureReason::network;
    }
    emit changed();
}
