/*
 * Shows notices through the session bus's notification service and holds those with a later fire
 * date until they are due. add() either shows a request at once or puts it in m_pending, which is
 * mirrored in a JSON file; rearm() sets one timer for the earliest, and tick() takes out what is
 * due and sends it back through add() to show(). show() records the service's id in m_shown, for
 * replacing or closing the notice, and in m_responses, for matching a click. A change to m_pending
 * has to be followed by savePending() and rearm(), or the file and the timer fall behind.
 */
#include "platform/DesktopNotificationCenter.h"

#include "platform/AppStateProvider.h"
#include "platform/Clock.h"
#include "platform/DamagedFile.h"
#include "platform/ErrorDescription.h"
#include "platform/NotificationPermissionPrompt.h"
#include "platform/PrivateFolder.h"
#include "platform/RegularFile.h"
#include "platform/UserDefaults.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.UserNotifications")

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");
// Clicks are remembered for this many of the latest notices.
constexpr std::size_t kRememberedResponses = 64;
// Far above what the reminders ever schedule: a larger file is not the app's.
constexpr qint64 kMaxPendingFileBytes = 4 * 1024 * 1024;

// The fallback for now() when the options bring no clock.
const SystemClock& systemClock() {
    static const SystemClock clock;
    return clock;
}

// The request must have a fire date, as it is dereferenced here. Entries of m_pending do: add()
// and loadPending() put in only requests with a date, turned to UTC.
QJsonObject toJson(const UserNotificationRequest& request) {
    return {{QStringLiteral("identifier"), request.identifier},
            {QStringLiteral("title"), request.title},
            {QStringLiteral("body"), request.body},
            {QStringLiteral("fireDate"), request.fireDate->toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("userInfo"), QJsonObject::fromVariantMap(request.userInfo)}};
}

// Gives nothing without an identifier or a valid date. A missing title, body or userInfo simply
// reads as empty.
std::optional<UserNotificationRequest> requestFromJson(const QJsonObject& json) {
    UserNotificationRequest request;
    request.identifier = json.value(QStringLiteral("identifier")).toString();
    request.title = json.value(QStringLiteral("title")).toString();
    request.body = json.value(QStringLiteral("body")).toString();
    const QDateTime fireDate =
        QDateTime::fromString(json.value(QStringLiteral("fireDate")).toString(), Qt::ISODateWithMs);
    request.userInfo = json.value(QStringLiteral("userInfo")).toObject().toVariantMap();
    if (request.identifier.isEmpty() || !fireDate.isValid())
        return std::nullopt;
    request.fireDate = fireDate.toUTC();
    return request;
}

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(QDBusConnection bus, QObject* parent)
    : DesktopNotificationCenter(
          [&bus] {
              Options options;
              options.bus = std::move(bus);
              return options;
          }(),
          parent) {}

// The bus is moved out of the options into m_bus, so m_bus alone tells whether there is a
// connection yet. loadPending() must come before rearm(), which would otherwise find nothing to
// wait for.
DesktopNotificationCenter::DesktopNotificationCenter(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_bus(std::exchange(m_options.bus, std::nullopt))
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DesktopNotificationCenter::tick);
    // The session bus waits for its first use: connecting to it makes the
    // app wait for the bus, and nothing comes from it for notices that were
    // not shown yet.
    if (m_bus)
        listen();
    loadPending();
    rearm();
}

// Opens the session bus on first use and subscribes to its signals then. This happens inside const
// queries such as authorizationStatus() too, hence the const_cast in listen().
QDBusConnection& DesktopNotificationCenter::bus() const {
    if (!m_bus) {
        m_bus = QDBusConnection::sessionBus();
        listen();
    }
    return *m_bus;
}

void DesktopNotificationCenter::listen() const {
    if (!m_bus->isConnected())
        return;
    auto* self = const_cast<DesktopNotificationCenter*>(this);
    // A notice that the user or the desktop closed can no longer be replaced.
    m_bus->connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), self,
                   SLOT(onNotificationClosed(uint, uint)));
    m_bus->connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), self,
                   SLOT(onActionInvoked(uint, QString)));
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

QString DesktopNotificationCenter::authorizationKey() {
    return QStringLiteral("notifications.authorization");
}

// An empty path is a valid result: loadPending() and savePending() then do nothing, and requests
// are held in memory for this run only.
QString DesktopNotificationCenter::defaultPendingFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("PendingNotifications.json"));
}

QDateTime DesktopNotificationCenter::now() const {
    return (m_options.clock ? *m_options.clock : systemClock()).now();
}

bool DesktopNotificationCenter::serviceAvailable() const {
    const QDBusConnection& bus = this->bus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Asks whether the name has an owner right now, so a service the bus could start but has not
    // started counts as absent.
    const auto registered = bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

// A missing service reads as denied, whatever the user chose. With defaults present the stored
// text decides and m_choice is overruled: a missing or unknown text means notDetermined, even
// after a choice was made in this run. m_choice counts only without defaults.
NotificationAuthorizationStatus DesktopNotificationCenter::authorizationStatus() const {
    if (!serviceAvailable())
        return NotificationAuthorizationStatus::denied;
    std::optional<bool> allowed = m_choice;
    if (m_options.defaults) {
        const std::optional<QString> stored = m_options.defaults->stringValue(authorizationKey());
        if (stored == QLatin1String("authorized"))
            allowed = true;
        else if (stored == QLatin1String("denied"))
            allowed = false;
        else
            allowed = std::nullopt;
    }
    if (!allowed)
        return NotificationAuthorizationStatus::notDetermined;
    return *allowed ? NotificationAuthorizationStatus::authorized
                    : NotificationAuthorizationStatus::denied;
}

void DesktopNotificationCenter::setAuthorizationChoice(bool allowed) {
    m_choice = allowed;
    if (m_options.defaults)
        m_options.defaults->setString(authorizationKey(), allowed ? QStringLiteral("authorized")
                                                                  : QStringLiteral("denied"));
}

OwnedTaskOf<bool> DesktopNotificationCenter::askOnce() {
    // Checked apart from the status, which would report a missing service as denied. The caller
    // gets an error instead of a refusal that the user did not give.
    if (!serviceAvailable())
        throw UserNotificationError("no notification service on the session bus");
    // The user is asked once; afterwards their answer stands until they
    // change it in the app's notification settings.
    const NotificationAuthorizationStatus status = authorizationStatus();
    if (status != NotificationAuthorizationStatus::notDetermined)
        co_return status == NotificationAuthorizationStatus::authorized;
    if (!m_options.prompt)
        throw UserNotificationError("no way to ask for permission");
    const bool allowed = co_await m_options.prompt->ask();
    // Stored before the answer is returned, so that a later call finds it and does not prompt
    // again.
    setAuthorizationChoice(allowed);
    co_return allowed;
}

void DesktopNotificationCenter::setResponseHandler(ResponseHandler handler) {
    m_onResponse = std::move(handler);
}

// A request without a date, or with one that is now or past, is shown at once, and errors from
// show() reach the caller. A later one is only stored, so the task ends long before its notice
// appears.
QCoro::Task<> DesktopNotificationCenter::add(UserNotificationRequest request) {
    // A new request for an identifier replaces the one still waiting.
    const bool wasPending = m_pending.remove(request.identifier) > 0;
    if (!request.fireDate || *request.fireDate <= now()) {
        // The removal is saved before the notice is shown; otherwise the replaced request would
        // still be in the file and come back at the next start.
        if (wasPending) {
            savePending();
            rearm();
        }
        co_await show(std::move(request));
        co_return;
    }
    request.fireDate = request.fireDate->toUTC();
    m_pending.insert(request.identifier, std::move(request));
    savePending();
    rearm();
}

void DesktopNotificationCenter::rearm() {
    if (m_pending.isEmpty()) {
        m_timer->stop();
        return;
    }
    QDateTime earliest;
    for (const UserNotificationRequest& request : std::as_const(m_pending)) {
        if (!earliest.isValid() || *request.fireDate < earliest)
            earliest = *request.fireDate;
    }
    const qint64 left = now().msecsTo(earliest);
    // The wait is capped at longestWait, so the clock is read again at least that often, even if
    // it was set or the machine slept. With a cap of 60 s and a notice due in 90 s, the timer
    // fires after 60 s, tick() finds nothing due, and it is set again for the remaining 30 s. A
    // date already past gives 0 and fires at once.
    m_timer->start(std::chrono::milliseconds(
        std::clamp<qint64>(left, 0, qint64(m_options.longestWait.count()))));
}

// Due requests leave m_pending and the file before any is shown, so one is not shown twice if the
// app ends in between. The timer is set again before the signals go out, and also when nothing was
// due, which the capped wait relies on.
void DesktopNotificationCenter::tick() {
    const QDateTime current = now();
    QList<UserNotificationRequest> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (*it->fireDate <= current) {
            due.append(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (!due.isEmpty())
        savePending();
    rearm();
    // The order of m_pending is not that of the dates; sorting shows the oldest first when several
    // came due together.
    std::sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return *a.fireDate < *b.fireDate; });
    const bool active =
        m_options.appState && m_options.appState->state() == ApplicationState::active;
    // Turned off in the app's notification settings after it was scheduled:
    // the desktop shows nothing, as a system would for an app it silenced.
    const bool silenced = authorizationStatus() == NotificationAuthorizationStatus::denied;
    for (UserNotificationRequest& request : due) {
        const QString identifier = request.identifier;
        if (silenced) {
            qCDebug(lcNotifications, "notification %s came due while notifications are off",
                    qUtf8Printable(identifier));
            emit dueHandled(identifier, false);
            continue;
        }
        if (active) {
            // Like a notice that arrives while the app is in front: delivered
            // without a banner, so nothing is shown.
            qCDebug(lcNotifications, "notification %s came due while the app is active",
                    qUtf8Printable(identifier));
            emit dueHandled(identifier, false);
            continue;
        }
        // Without a date add() shows the request directly. With it, a clock set back since the
        // check above would put the request back in the queue.
        request.fireDate.reset();
        showWhenDue(std::move(request));
        // True means the request was passed on for showing. The service's answer is not awaited,
        // so a failure after this appears only in the log.
        emit dueHandled(identifier, true);
    }
}

// Runs in the constructor, while m_pending is still empty. A file that is absent, unreadable or
// refused leaves it empty and is not touched here; one that was read but does not parse is copied
// aside first.
void DesktopNotificationCenter::loadPending() {
    if (m_options.pendingFile.isEmpty())
        return;
    const RegularFile::Read read = RegularFile::read(m_options.pendingFile, kMaxPendingFileBytes);
    switch (read.status) {
    case RegularFile::Read::Status::absent:
        return;
    case RegularFile::Read::Status::failed:
        qCWarning(lcNotifications, "cannot read the pending notifications: %s",
                  qUtf8Printable(read.problem));
        return;
    case RegularFile::Read::Status::refused:
        qCWarning(lcNotifications,
                  "the pending notifications file is %s: not read; none are pending",
                  qUtf8Printable(read.problem));
        return;
    case RegularFile::Read::Status::read:
        break;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &parseError);
    const QJsonValue requests = document.object().value(QStringLiteral("requests"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
        !requests.isArray()) {
        // The next save writes over it: a dated copy keeps what could not be
        // read, and the reminders are scheduled anew on the next rebuild.
        const QString copy = keepDamagedCopy(m_options.pendingFile);
        qCWarning(lcNotifications,
                  "the pending notifications file is damaged (%s): none of it "
                  "was read; it is kept as %s",
                  qUtf8Printable(parseError.error != QJsonParseError::NoError
                                     ? parseError.errorString()
                                     : QStringLiteral("no list of requests")),
                  qUtf8Printable(copy.isEmpty() ? QStringLiteral("<no copy could be made>")
                                                : QFileInfo(copy).fileName()));
        // A whole (empty) file in its place, so that the next start makes no
        // second copy.
        if (!copy.isEmpty())
            savePending();
        return;
    }
    // One reading of the clock for the whole list, so that entries with the same date are treated
    // alike.
    const QDateTime current = now();
    bool dropped = false;
    int unreadable = 0;
    // Entries are judged one by one, so a bad one does not cost the rest. When two share an
    // identifier, the later one in the list replaces the earlier.
    for (const QJsonValue& value : requests.toArray()) {
        std::optional<UserNotificationRequest> request = requestFromJson(value.toObject());
        if (!request) {
            dropped = true;
            ++unreadable;
            continue;
        }
        // Its time passed while the app was not running: too late to be of use.
        if (*request->fireDate <= current) {
            qCInfo(lcNotifications, "dropped overdue notification %s (due %s)",
                   qUtf8Printable(request->identifier),
                   qUtf8Printable(request->fireDate->toString(Qt::ISODate)));
            dropped = true;
            continue;
        }
        m_pending.insert(request->identifier, std::move(*request));
    }
    if (unreadable > 0)
        qCWarning(lcNotifications, "dropped %d pending notifications that do not read", unreadable);
    // Writes the file again without the dropped entries, so they are not met and logged again at
    // the next start.
    if (dropped)
        savePending();
}

// Writes the whole list each time. A failure is logged and not reported to the caller: the
// requests stay in memory and still come due in this run, but the file keeps its earlier content.
void DesktopNotificationCenter::savePending() const {
    if (m_options.pendingFile.isEmpty())
        return;
    QList<UserNotificationRequest> requests = m_pending.values();
    // Sorted by identifier, so that the same requests give the same file whatever order the
    // container holds them in.
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
    QJsonArray array;
    for (const UserNotificationRequest& request : requests)
        array.append(toJson(request));
    try {
        makePrivateFolder(QFileInfo(m_options.pendingFile).absolutePath());
    } catch (const std::exception& error) {
        qCWarning(lcNotifications, "cannot write the pending notifications: %s",
                  qUtf8Printable(describe(error)));
        return;
    }
    if (isLinkLeftAlone(m_options.pendingFile, QStringLiteral("write the pending notifications")))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an interrupted
    // save leaves the earlier list whole. The permissions are narrowed before any content is
    // written.
    QSaveFile file(m_options.pendingFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcNotifications, "cannot write the pending notifications: %s",
                  qUtf8Printable(file.errorString()));
        return;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(
                   QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("requests"), array}})
                   .toJson(QJsonDocument::Compact));
    if (!file.commit())
        qCWarning(lcNotifications, "cannot write the pending notifications: %s",
                  qUtf8Printable(file.errorString()));
}

QStringList DesktopNotificationCenter::pendingIdentifiers() const {
    QStringList identifiers = m_pending.keys();
    identifiers.sort();
    return identifiers;
}

std::optional<UserNotificationRequest>
DesktopNotificationCenter::pendingRequest(const QString& identifier) const {
    const auto it = m_pending.constFind(identifier);
    if (it == m_pending.constEnd())
        return std::nullopt;
    return *it;
}

// Withdraws an identifier at whichever stage it is: waiting, on the screen, or sent to the service
// with no id back yet. The last cannot be closed here, so it is marked, and show() closes it once
// the id arrives.
void DesktopNotificationCenter::removePendingNotificationRequests(const QStringList& identifiers) {
    bool changed = false;
    for (const QString& identifier : identifiers) {
        // remove() stands first in the expression: the other way round, || would skip it as soon
        // as one identifier had been removed.
        changed = m_pending.remove(identifier) > 0 || changed;
        if (const auto shown = m_shown.constFind(identifier); shown != m_shown.constEnd()) {
            close(*shown);
            m_shown.erase(shown);
        }
        if (m_showing.contains(identifier))
            m_withdrawnWhileShowing.insert(identifier);
    }
    // Shown notices are not in the file, so closing one needs no save.
    if (changed) {
        savePending();
        rearm();
    }
}

OwnedTask DesktopNotificationCenter::show(UserNotificationRequest request) {
    if (!bus().isConnected())
        throw UserNotificationError("no session bus");
    const QString identifier = request.identifier;
    // One call per identifier at a time, so that a second request knows the
    // id of the first and replaces its notice.
    while (m_showing.contains(identifier))
        co_await qCoro(this, &DesktopNotificationCenter::showFinished);
    m_showing.insert(identifier);

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.kolvane.app"));
    // The "default" action is a click on the notice itself.
    const QStringList actions{kDefaultAction, QStringLiteral("Open")};
    // The id passed is the one to replace; 0, used when the identifier has no notice on the
    // screen, asks for a new one. The final -1 leaves the display time to the service.
    call << QStringLiteral("Kolvane") << m_shown.value(identifier, 0u) << QString() << request.title
         << request.body << actions << hints << int(-1);
    QDBusPendingCall pending = bus().asyncCall(call);
    co_await qCoro(pending).waitForFinished();
    const QDBusPendingReply<uint> reply = pending;

    // Both marks are cleared before the reply is looked at, so a failed call neither blocks the
    // next request for this identifier nor makes it count as withdrawn.
    m_showing.remove(identifier);
    const bool withdrawn = m_withdrawnWhileShowing.remove(identifier);
    if (!reply.isError()) {
        if (withdrawn) {
            close(reply.value());
        } else {
            m_shown.insert(identifier, reply.value());
            m_responses[reply.value()] = {identifier, request.userInfo};
            // Keeps the map at 64 entries: the 65th insertion drops the one at its beginning. A
            // click on a notice whose entry is gone is ignored.
            while (m_responses.size() > kRememberedResponses)
                m_responses.erase(m_responses.begin());
        }
    }
    // Emitted once the id is stored, so that a waiting request finds it and replaces this notice,
    // and before the throw, so that a failed call releases the waiters too.
    emit showFinished(identifier);
    if (reply.isError())
        throw UserNotificationError(reply.error().message().toStdString());
}

// Sent without waiting for a reply, so a failure to close is not noticed here.
void DesktopNotificationCenter::close(uint id) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    bus().send(call);
}

// m_shown is keyed by identifier, so the id is searched for among the values. The entry in
// m_responses stays, so a click reported after the closing still reaches the handler.
void DesktopNotificationCenter::onNotificationClosed(uint id, uint) {
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (it.value() == id)
            it = m_shown.erase(it);
        else
            ++it;
    }
}

void DesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey) {
    if (actionKey != kDefaultAction)
        return;
    // The service tells every client; only our own notices count.
    const auto it = m_responses.find(id);
    if (it == m_responses.end())
        return;
    // Copied because the handler may lead to another notice being shown, which can drop this entry
    // from the map while the handler still uses it.
    const UserNotificationResponse response = it->second;
    if (m_onResponse)
        m_onResponse(response);
}

// tick() does not await this task, so errors from the service are caught and logged here. The
// identifier is copied first because the request is moved away before the log may need it.
OwnedTask DesktopNotificationCenter::showWhenDue(UserNotificationRequest request) {
    const QString identifier = request.identifier;
    try {
        co_await add(std::move(request));
    } catch (const UserNotificationError& error) {
        qCWarning(lcNotifications, "notification %s could not be shown: %s",
                  qUtf8Printable(identifier), error.what());
    }
}
