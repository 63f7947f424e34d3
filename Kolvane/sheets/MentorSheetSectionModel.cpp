/*
 * Turns the state of MentorSheetStore into what the section shows, and passes the user's actions
 * back to the store. The store's signals are forwarded as this model's own, and a listener then
 * calls fields(), which works everything out afresh through derive(). Actions return no result:
 * their effect comes back as a change in the store. The state kept here is small: the timer that
 * takes sync banners down, and whether the question about removing is open. The store may be null,
 * in which case actions that need it do nothing.
 */
#include "sheets/MentorSheetSectionModel.h"

#include "day/RelativeDayFormat.h"
#include "platform/Clock.h"
#include "platform/InternetDateTime.h"
#include "platform/WebAddress.h"
#include "sheets/MentorSheetSetupModel.h"
#include "sheets/SheetScreens.h"
#include "sheets/SpreadsheetPickerModel.h"

#include <QCoreApplication>

MentorSheetSectionModel::MentorSheetSectionModel(MentorSheetStore* store, const Clock* clock,
                                                 QUrl sheetsOrigin, const SheetScreens* screens,
                                                 QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_screens(screens)
    , m_sheetsOrigin(std::move(sheetsOrigin)) {
    // The model's own timer is the default, so m_scheduler is set even before setScheduler is
    // called.
    m_ownScheduler = std::make_unique<TimerScheduler>();
    m_scheduler = m_ownScheduler.get();
    if (!store)
        return;
    // These signals share one type, which lets them go through a single loop; all of them just
    // mean that fields() should be read again.
    for (auto signal :
         {&MentorSheetStore::statusChanged, &MentorSheetStore::lastErrorDescriptionChanged,
          &MentorSheetStore::connectingChanged, &MentorSheetStore::connectErrorChanged,
          &MentorSheetStore::pickingChanged, &MentorSheetStore::pickErrorChanged,
          &MentorSheetStore::syncingChanged, &MentorSheetStore::removingChanged})
        connect(store, signal, this, &MentorSheetSectionModel::changed);
    connect(store, &MentorSheetStore::spreadsheetListSessionChanged, this,
            &MentorSheetSectionModel::pickerSessionChanged);
    connect(store, &MentorSheetStore::mappingSessionChanged, this,
            &MentorSheetSectionModel::reviewOpenChanged);
    connect(store, &MentorSheetStore::awaitingBrowserChanged, this,
            &MentorSheetSectionModel::awaitingBrowserChanged);
    // A change of connecting is thus forwarded twice: as changed by the loop above, and as
    // awaitingBrowserChanged here.
    connect(store, &MentorSheetStore::connectingChanged, this,
            &MentorSheetSectionModel::awaitingBrowserChanged);
    connect(store, &MentorSheetStore::syncBannerChanged, this, [this] {
        bannerChanged();
        emit changed();
    });
    // A banner that is already up when the model is made sends no signal, so its wait is started
    // here.
    bannerChanged();
}

// A running wait is cancelled on the scheduler that issued it, before the swap, so the old
// scheduler must still exist at this point. bannerChanged then starts the wait again at full
// length on the new one. Null goes back to the model's own timer.
void MentorSheetSectionModel::setScheduler(DelayScheduler* scheduler) {
    if (m_bannerWait) {
        m_scheduler->cancel(*m_bannerWait);
        m_bannerWait.reset();
        m_timedBanner.reset();
    }
    m_scheduler = scheduler ? scheduler : m_ownScheduler.get();
    if (m_store)
        bannerChanged();
}

// Keeps at most one wait, for the banner now showing. Needs a store, which its callers check.
void MentorSheetSectionModel::bannerChanged() {
    const auto& banner = m_store->syncBanner();
    // A banner equal to the one being timed keeps its running wait, so a repeated signal does not
    // make it stay longer.
    if (banner == m_timedBanner && m_bannerWait)
        return;
    if (m_bannerWait)
        m_scheduler->cancel(*m_bannerWait);
    m_bannerWait.reset();
    m_timedBanner.reset();
    // No banner needs no wait, and a paused banner gets none on purpose: it stays until the store
    // replaces or clears it.
    if (!banner || banner->kind == MentorSheetStore::SyncBanner::Kind::paused)
        return;
    m_timedBanner = banner;
    m_bannerWait = m_scheduler->schedule(bannerSeconds * 1000, [this] {
        // Cleared first because setSyncBanner can lead back into bannerChanged, which must not
        // cancel a wait that has already run out.
        m_bannerWait.reset();
        // Only the banner this wait belongs to goes; one that replaced it has
        // a wait of its own.
        if (m_store && m_timedBanner && m_store->syncBanner() == m_timedBanner)
            m_store->setSyncBanner(std::nullopt);
        m_timedBanner.reset();
    });
}

std::optional<QUrl> MentorSheetSectionModel::sheetAddress(const QUrl& sheetsOrigin,
                                                          const QString& spreadsheetId) {
    if (spreadsheetId.isEmpty() || !isSecureWebAddress(sheetsOrigin))
        return std::nullopt;
    // The id comes from the backend: encoded as one segment, so that "/",
    // "?", "#" or ".." in it cannot reshape the address.
    const QByteArray segment = QUrl::toPercentEncoding(spreadsheetId);
    QUrl url = sheetsOrigin;
    // Strict mode keeps the encoding made above: an id of "a/b" gives /spreadsheets/d/a%2Fb/edit.
    // The default mode of setPath would take the "%" as plain text and encode it again, as %252F.
    url.setPath(QStringLiteral("/spreadsheets/d/") + QString::fromLatin1(segment) +
                    QStringLiteral("/edit"),
                QUrl::StrictMode);
    // The path is replaced above, and a query or fragment that came with the origin is dropped
    // here, so that only its scheme, host and port carry over.
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Goes from the least known to the most: no status yet, not connected, no file, linked. The first
// that fits decides the content and returns, so later fields keep their defaults. The sync banner,
// for one, appears only for a linked sheet. The time comes in as an argument, so the result does
// not depend on a hidden clock.
MentorSheetSectionModel::Fields MentorSheetSectionModel::derive(const MentorSheetStore& store,
                                                                const QUrl& sheetsOrigin,
                                                                const QDateTime& now) {
    using SyncStatus = MentorSheetStatus::SyncStatus;
    Fields fields;
    fields.connecting = store.isConnecting();
    fields.picking = store.isPicking();
    fields.syncing = store.isSyncing();
    fields.removing = store.isRemoving();
    const auto& status = store.status();
    if (!status) {
        // The load error matters only while there is no status. Once the store has one, that is
        // shown and the error is not looked at.
        fields.content = store.lastErrorDescription() ? Content::loadFailed : Content::loading;
        return fields;
    }
    // Set before the checks below, so that it reaches the not connected, pick and linked states
    // alike.
    fields.scopeBanner = status->scopeMigrationRequired;
    if (!status->connected) {
        fields.content = Content::notConnected;
        // A connect error is read only in this state and a pick error only in the next, so one
        // left over in the store does not show up in the wrong place.
        if (const auto error = store.connectError()) {
            switch (*error) {
            case MentorSheetStore::ConnectError::unauthorized:
                fields.errorText = tr("Sign in expired. Sign out and back in to reconnect.");
                break;
            case MentorSheetStore::ConnectError::network:
                fields.errorText = tr("Couldn't reach Kolvane. Check connection and try again.");
                break;
            case MentorSheetStore::ConnectError::invalidCallback:
                fields.errorText = tr("Couldn't complete Google sign-in. Try again.");
                break;
            }
        }
        return fields;
    }
    if (!status->hasFile) {
        fields.content = Content::pick;
        if (const auto error = store.pickError()) {
            switch (*error) {
            case MentorSheetStore::PickError::notConnected:
                fields.errorText = tr("Google connection was lost. Reconnect to pick a sheet.");
                break;
            case MentorSheetStore::PickError::network:
                fields.errorText = tr("Couldn't reach Kolvane. Check connection and try again.");
                break;
            case MentorSheetStore::PickError::confirmFailed:
                fields.errorText = tr("Couldn't save your sheet selection. Try again.");
                break;
            }
        }
        return fields;
    }
    fields.content = Content::linked;
    fields.fileName = status->fileName.value_or(QStringLiteral("\u2014"));
    // The link stays absent when there is no id, or when sheetAddress refuses the origin or the
    // id.
    if (status->spreadsheetId)
        fields.openURL = sheetAddress(sheetsOrigin, *status->spreadsheetId);
    const std::optional<SyncStatus> sync = status->syncStatus;
    // These defaults are what shows when the sync status is missing or unknown: a muted dash with
    // the normal sync row. The switch below changes only what differs.
    fields.statusText = QStringLiteral("\u2014");
    fields.statusTone = Tone::mute;
    fields.actions = Actions::syncRow;
    if (sync) {
        switch (*sync) {
        case SyncStatus::pending:
            // Pending and revoked are the two states that swap the sync row for another action,
            // confirming the setup or reconnecting; the others keep it.
            fields.statusText = tr("Waiting for setup");
            fields.actions = Actions::confirmSetup;
            break;
        case SyncStatus::active:
            fields.statusText = tr("Syncing nightly");
            fields.statusTone = Tone::good;
            break;
        case SyncStatus::paused:
            fields.statusText = tr("Sync paused \u2014 your sheet layout may have changed");
            fields.statusTone = Tone::warn;
            break;
        case SyncStatus::revoked:
            fields.statusText = tr("Google access revoked. Reconnect to resume sync.");
            fields.statusTone = Tone::bad;
            fields.actions = Actions::reconnect;
            break;
        case SyncStatus::error:
            fields.statusText = tr("Last sync failed. We'll retry tonight.");
            fields.statusTone = Tone::bad;
            // The backend's message is shown only for the error state, and an empty one is left
            // out so that no blank detail appears.
            if (status->lastErrorMsg && !status->lastErrorMsg->isEmpty())
                fields.errorDetail = *status->lastErrorMsg;
            break;
        case SyncStatus::unknown:
            break;
        }
    }
    // A time that cannot be parsed is treated like a missing one: the label keeps its default.
    if (status->lastSyncAt)
        if (const auto when = parseInternetDateTime(*status->lastSyncAt))
            fields.lastSyncLabel = RelativeDayFormat::agoLabel(*when, false, now);
    if (const auto& banner = store.syncBanner()) {
        using Kind = MentorSheetStore::SyncBanner::Kind;
        switch (banner->kind) {
        case Kind::success:
            // With rowsInserted at 3 this reads "Synced — 3 row(s) updated."
            fields.banner = Banner{QStringLiteral("checkmark.circle.fill"),
                                   tr("Synced \u2014 %1 row(s) updated.").arg(banner->rowsInserted),
                                   Tone::good};
            break;
        case Kind::paused:
            fields.banner =
                Banner{QStringLiteral("pause.circle.fill"),
                       tr("Sync paused \u2014 your sheet layout may have changed."), Tone::warn};
            break;
        case Kind::notFound:
            fields.banner =
                Banner{QStringLiteral("questionmark.circle.fill"),
                       tr("We couldn't find your sheet connection. Reconnect Google."), Tone::bad};
            break;
        case Kind::network:
            fields.banner = Banner{QStringLiteral("exclamationmark.triangle.fill"),
                                   tr("Couldn't reach Kolvane. Try again."), Tone::bad};
            break;
        }
    }
    return fields;
}

// Nothing is cached, so each call reflects the store at that moment. No store gives default
// Fields. Without a clock the current time is taken as the start of 1970 in UTC, a fixed value.
MentorSheetSectionModel::Fields MentorSheetSectionModel::fields() const {
    if (!m_store)
        return {};
    return derive(*m_store, m_sheetsOrigin,
                  m_clock ? m_clock->now() : QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
}

MentorSheetSectionModel::~MentorSheetSectionModel() = default;

void MentorSheetSectionModel::shown() {
    if (m_store)
        m_store->refreshStatus();
}

// Null unless a list session is open, so callers must check the result. The picker gets the access
// token of the session open now; the caller owns the picker.
std::unique_ptr<SpreadsheetPickerModel> MentorSheetSectionModel::makePicker() const {
    if (!m_store || !m_screens || !m_store->spreadsheetListSession())
        return nullptr;
    return m_screens->pickerModel(m_store->spreadsheetListSession()->accessToken);
}

// Also null when there is nothing to set up. Unlike the picker, the setup model is given the store
// itself and not a value taken from the session.
std::unique_ptr<MentorSheetSetupModel> MentorSheetSectionModel::makeSetup() const {
    if (!m_store || !m_screens || !m_store->mappingSession())
        return nullptr;
    return m_screens->setupModel(m_store);
}

std::optional<QUuid> MentorSheetSectionModel::pickerSession() const {
    if (!m_store || !m_store->spreadsheetListSession())
        return std::nullopt;
    return m_store->spreadsheetListSession()->id;
}

// There is no flag of its own for this: the review is open exactly while the store holds a mapping
// session.
bool MentorSheetSectionModel::reviewOpen() const {
    return m_store && m_store->mappingSession().has_value();
}

bool MentorSheetSectionModel::awaitingBrowser() const {
    return m_store && m_store->isAwaitingBrowser();
}

void MentorSheetSectionModel::cancelPick() {
    if (m_store)
        m_store->cancelPick();
}

// Nothing is noted down here, nor in the calls around it. Whether the pick was saved shows later
// through the store's signals and pickError.
void MentorSheetSectionModel::confirmPick(const QString& fileId, const QString& fileName) {
    if (m_store)
        m_store->confirmFile(fileId, fileName);
}

void MentorSheetSectionModel::cancelReview() {
    if (m_store)
        m_store->cancelMapping();
}

void MentorSheetSectionModel::cancelConnect() {
    if (m_store)
        m_store->cancelConnect();
}

void MentorSheetSectionModel::connectGoogle() {
    if (m_store)
        m_store->connectGoogle();
}
void MentorSheetSectionModel::pickSheet() {
    if (m_store)
        m_store->beginPick();
}
void MentorSheetSectionModel::confirmSetup() {
    if (m_store)
        m_store->startMapping(MappingSession::Source::manual);
}
void MentorSheetSectionModel::syncNow() {
    if (m_store)
        m_store->syncNow();
}
// Removing takes two steps: this only opens the question, and answerRemove acts on it. A second
// request while it is open is ignored, so listeners get one signal per question.
void MentorSheetSectionModel::requestRemove() {
    if (m_confirmRemove)
        return;
    m_confirmRemove = true;
    emit confirmRemoveChanged(true);
}
void MentorSheetSectionModel::answerRemove(bool remove) {
    // An answer counts only while the question is open, so a double click on the confirming button
    // cannot disconnect twice.
    if (!m_confirmRemove)
        return;
    // The flag is cleared and announced before the store is called, so listeners learn that the
    // question is closed before the removal starts.
    m_confirmRemove = false;
    emit confirmRemoveChanged(false);
    if (remove && m_store)
        m_store->disconnect();
}
