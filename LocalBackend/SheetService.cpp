/*
 * Links a user to one spreadsheet and takes that link through consent, file choice, column mapping
 * and sync, answering from a fixed list of sheets and a largely fixed mapping. The link is one
 * database row per user, which the methods read, change and write back under the store's lock. The
 * steps build on each other: a file needs consent, and a mapping needs a file. Confirming a
 * mapping can leave a target suggestion for today, which the user then confirms into the target
 * service or rejects; either answer deletes it.
 */
#include "SheetService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "DayService.h"
#include "RouteError.h"
#include "TargetService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <cmath>

namespace localbackend {

namespace {

// The spreadsheets every account's Drive holds.
struct DriveSheet {
    // Serves both as the `id` in the files list and as the path segment under which
    // `spreadsheetPage` finds the sheet.
    const char* id;
    // UTF-8 text that may go beyond ASCII, so it has to be read with `fromUtf8`, not as Latin-1.
    const char* name;
    // Counted back from the store's clock at each listing, so the sheets keep their relative ages
    // whatever the date is.
    int daysAgo;
};
// Ordered from the latest change to the oldest. `driveFiles` keeps this order and cuts from the
// end, so a small page holds the most recent matches.
constexpr DriveSheet kDriveSheets[] = {
    {"1CoachAnnaMacroLog2026", "Coach Anna \u2014 Macro log 2026", 1},
    {"1PausedSheetForSyncDemo", "Paused", 3},
    {"1TrainingJournalSheet", "Training journal", 12},
};

// The targets the coach's sheet holds, as activation offers them.
constexpr dayrules::Macros kSheetTargets{2300.5, 180.5, 249.4, 70.0};

// Time to answer the consent page: 600 seconds, in the same unit as the `expires_at` columns.
constexpr qint64 kStateSeconds = 10 * 60;
// Lifetime of a Drive token: 3600 seconds.
constexpr qint64 kTokenSeconds = 60 * 60;

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Converts to UTC first, so stored and sent times do not depend on the machine's time zone: 10:30
// at UTC+2 is written as 08:30 with milliseconds and a trailing Z.
QString isoTime(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

bool critical(const QJsonObject& confidence, const char* key) {
    return confidence.value(QLatin1String(key)).toDouble(0) >= 0.8;
}

} // namespace

// One row of `google_links` in memory. `linkOf` fills it by position, so the order of the fields
// is part of its contract with the query there.
struct SheetService::Link {
    // Consent was given. It says nothing about a file: that is told by `fileId` being non-empty.
    bool connected = false;
    QString fileId;
    QString fileName;
    // "pending" from the choice of a file until its mapping is confirmed, then "active", or
    // "paused" once a sync could not read the layout. Empty while there is no file.
    QString syncStatus;
    // UTC time text set by confirming a mapping and by a sync that was not paused; empty before
    // the first of these.
    QString lastSyncAt;
    // The confirmed mapping as compact JSON, valid only for the current `fileId` and therefore
    // cleared whenever the file changes or goes.
    QString mapping;
};

// Creates the tables if they are missing, which the prepared statements of the other methods rely
// on. Running it again on an existing database keeps the rows.
SheetService::SheetService(BackendStore& store, DayService& days, TargetService& targets,
                           std::function<void(const QString&)> runLink)
    : m_store(store)
    , m_days(days)
    , m_targets(targets)
    , m_runLink(std::move(runLink)) {
    auto guard = m_store.lock();
    m_store.exec("CREATE TABLE IF NOT EXISTS google_links("
                 "user_id TEXT PRIMARY KEY, connected INTEGER NOT NULL, file_id TEXT, "
                 "file_name TEXT, sync_status TEXT, last_sync_at TEXT, mapping TEXT)");
    // A state ties the answer given in the browser to the user who asked for consent, so the
    // user's id need not travel in the address. `app_state` is a separate value that belongs to
    // the app.
    m_store.exec("CREATE TABLE IF NOT EXISTS google_states("
                 "state TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL, "
                 "app_state TEXT)");
    // A file from before the app's state was carried back.
    if (!m_store
             .prepare("SELECT 1 FROM pragma_table_info('google_states') WHERE name = "
                      "'app_state'")
             .next())
        m_store.exec("ALTER TABLE google_states ADD COLUMN app_state TEXT");
    // The token is the key, not the user, so one user can hold several valid tokens and a new one
    // does not end the earlier ones.
    m_store.exec("CREATE TABLE IF NOT EXISTS drive_tokens("
                 "token TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL)");
    // With the user as key there is at most one open suggestion per user: a newer one replaces the
    // older, whatever its date.
    m_store.exec("CREATE TABLE IF NOT EXISTS target_suggestions("
                 "user_id TEXT PRIMARY KEY, date TEXT NOT NULL, suggestion_key TEXT NOT NULL, "
                 "protein REAL NOT NULL, carbs REAL NOT NULL, fat REAL NOT NULL, "
                 "kcal REAL NOT NULL)");
}

// The user's stored link, or nothing if no consent was ever recorded, since the first row is
// written by `answerConsent`. Callers already hold the store's lock, so that reading, changing and
// saving stay one step.
std::optional<SheetService::Link> SheetService::linkOf(const QString& userId) {
    auto row = m_store.prepare("SELECT connected, file_id, file_name, sync_status, last_sync_at, "
                               "mapping FROM google_links WHERE user_id = ?1");
    row.bind(1, userId);
    if (!row.next())
        return std::nullopt;
    // Column order in the query, index here and field order in `Link` must agree; a new column has
    // to be added to all three and to `saveLink`.
    return Link{row.integer(0) != 0, row.text(1), row.text(2),
                row.text(3),         row.text(4), row.text(5)};
}

// Writes the whole row, replacing the old one. A caller must therefore start from what `linkOf`
// returned: a field left empty here wipes the stored value.
void SheetService::saveLink(const QString& userId, const Link& link) {
    // Stores an empty text as NULL, so a cleared field looks the same in the table as one that was
    // never set.
    const auto optional = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    m_store
        .prepare("INSERT OR REPLACE INTO google_links(user_id, connected, file_id, file_name, "
                 "sync_status, last_sync_at, mapping) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, userId)
        .bind(2, link.connected)
        .bind(3, optional(link.fileId))
        .bind(4, optional(link.fileName))
        .bind(5, optional(link.syncStatus))
        .bind(6, optional(link.lastSyncAt))
        .bind(7, optional(link.mapping))
        .run();
}

// Opens a consent attempt: stores a new state for the user and returns the address of the consent
// page that carries it. `appState` does not go into that address; it waits in the row until
// `answerConsent` appends it to the link back to the app.
QJsonObject SheetService::prepare(const QString& userId, const QString& origin,
                                  const QString& appState) {
    auto guard = m_store.lock();
    // A new state per call, so several attempts of one user can be open side by side, each with
    // its own expiry.
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store
        .prepare("INSERT INTO google_states(state, user_id, expires_at, app_state) "
                 "VALUES(?1, ?2, ?3, ?4)")
        .bind(1, state)
        .bind(2, userId)
        .bind(3, m_store.now().toSecsSinceEpoch() + kStateSeconds)
        .bind(4, appState.isEmpty() ? std::nullopt : std::optional<QString>(appState))
        .run();
    return {{QStringLiteral("url"), origin + QStringLiteral("/google/consent?state=") + state}};
}

// Builds the consent page for an open attempt. The state is only looked up, not used up, so the
// page can be loaded again until it is answered or expires.
QString SheetService::consentPage(const QString& state) {
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT 1 FROM google_states WHERE state = ?1 AND expires_at > ?2");
    // The comparison is strict: a state stored at second 1000 expires at 1600, works at 1599 and
    // is refused at 1600.
    row.bind(1, state).bind(2, m_store.now().toSecsSinceEpoch());
    if (!row.next())
        throw RouteError::notFound();
    // Percent-encoding fits the state to a query string, and the HTML escaping below fits the
    // result to the attribute. The single `arg` call fills both places marked %1.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(state));
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>Connect Google"
               "</title></head><body style=\"font-family:sans-serif;max-width:32em;margin:3em "
               "auto\"><h1>Kolvane wants to see your spreadsheets</h1><p>This stand-in plays "
               "Google's consent page. Allow lets Kolvane list your spreadsheets and write "
               "your daily numbers into the one you pick.</p><p><a href=\"/google/consent/"
               "answer?state=%1&amp;allow=1\">Allow</a> &nbsp; <a href=\"/google/consent/"
               "answer?state=%1&amp;allow=0\">Deny</a></p></body></html>")
        .arg(htmlEscaped(encoded));
}

// Ends a consent attempt: uses up the state, records consent if given, and returns the link that
// leads back to the app. A denial changes nothing in the stored link, so a user who was connected
// before stays connected.
QString SheetService::answerConsent(const QString& state, bool allow) {
    QString link;
    {
        // Held for this block only, so it is released before `m_runLink` is called and the
        // callback does not run under this method's lock.
        auto guard = m_store.lock();
        auto row = m_store.prepare(
            "SELECT user_id, app_state FROM google_states WHERE state = ?1 AND expires_at > ?2");
        row.bind(1, state).bind(2, m_store.now().toSecsSinceEpoch());
        if (!row.next())
            throw RouteError::notFound();
        // The user and the app's state are read out before the DELETE below removes their row.
        const QString userId = row.text(0);
        const std::optional<QString> appState = row.optionalText(1);
        // Each attempt answers once.
        m_store.prepare("DELETE FROM google_states WHERE state = ?1").bind(1, state).run();
        if (allow) {
            // Starts from the stored link, so consenting again keeps the chosen file with its
            // status and mapping. A first consent starts from an empty link.
            Link current = linkOf(userId).value_or(Link{});
            current.connected = true;
            saveLink(userId, current);
            link = QStringLiteral("kolvane://google?status=connected");
        } else {
            link = QStringLiteral("kolvane://google?status=error&reason=oauth_denied");
        }
        // Added on consent and on denial alike, so the app can match either outcome to its
        // request. An app state of "a b" comes back as "&state=a%20b"; without one the parameter
        // is left out.
        if (appState)
            link +=
                QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(*appState));
    }
    // The callback is optional. The link is returned in either case, for the caller to redirect
    // to.
    if (m_runLink)
        m_runLink(link);
    return link;
}

// Tells consent and file apart: after `disconnect` a user gets `connected` true and `hasFile`
// false. A user without a stored link gets false for both, and the file's details are added only
// when there is a file.
QJsonObject SheetService::status(const QString& userId) {
    auto guard = m_store.lock();
    const std::optional<Link> link = linkOf(userId);
    QJsonObject status{{QStringLiteral("connected"), link && link->connected},
                       {QStringLiteral("hasFile"), link && !link->fileId.isEmpty()}};
    if (link && !link->fileId.isEmpty()) {
        status.insert(QStringLiteral("fileName"), link->fileName);
        status.insert(QStringLiteral("spreadsheetId"), link->fileId);
        status.insert(QStringLiteral("syncStatus"), link->syncStatus);
        if (!link->lastSyncAt.isEmpty())
            status.insert(QStringLiteral("lastSyncAt"), link->lastSyncAt);
    }
    status.insert(QStringLiteral("scopeMigrationRequired"), false);
    return status;
}

// Issues a token that `driveFiles` accepts for an hour. Lacking consent is an ordinary answer
// here, given as a status without a token, not an error.
QJsonObject SheetService::token(const QString& userId) {
    auto guard = m_store.lock();
    const std::optional<Link> link = linkOf(userId);
    if (!link || !link->connected)
        return {{QStringLiteral("status"), QStringLiteral("not_connected")}};
    const QString token = QStringLiteral("drive-") + QUuid::createUuid().toString(QUuid::Id128);
    m_store.prepare("INSERT INTO drive_tokens(token, user_id, expires_at) VALUES(?1, ?2, ?3)")
        .bind(1, token)
        .bind(2, userId)
        .bind(3, m_store.now().toSecsSinceEpoch() + kTokenSeconds)
        .run();
    return {{QStringLiteral("accessToken"), token}};
}

// Checks the bearer token, then filters the fixed list by name and cuts it at `pageSize`. The list
// is the same for each user, so the query only asks whether a valid token exists, not whose it is.
QJsonObject SheetService::driveFiles(const QString& authorization, const QString& q, int pageSize) {
    auto guard = m_store.lock();
    if (!authorization.startsWith(QLatin1String("Bearer ")))
        throw RouteError::unauthorized();
    auto row = m_store.prepare("SELECT 1 FROM drive_tokens WHERE token = ?1 AND expires_at > ?2");
    // Skips the seven characters of "Bearer ", blank included, which the check above has made sure
    // are there.
    row.bind(1, authorization.mid(7)).bind(2, m_store.now().toSecsSinceEpoch());
    if (!row.next())
        throw RouteError::unauthorized();
    // The name condition carries the search as a JSON string literal.
    QString search;
    // Anchored at the end, so the name condition is found only as the last part of `q` and only
    // after another condition. For `trashed = false and name contains "log"` it captures `"log"`
    // with its quotes; a query of another form leaves the search empty, and no sheet is filtered
    // out.
    static const QRegularExpression nameContains(QStringLiteral(R"( and name contains (".*")$)"));
    if (const auto match = nameContains.match(q); match.hasMatch()) {
        // The brackets turn the bare literal into an array, because Qt's parser expects an array
        // or object at the top level. Parsing then resolves the escapes, so `"a\"b"` searches for
        // a"b. A literal that does not parse yields an empty search.
        const QJsonDocument parsed =
            QJsonDocument::fromJson(("[" + match.captured(1) + "]").toUtf8());
        search = parsed.array().at(0).toString();
    }
    QJsonArray files;
    for (const DriveSheet& sheet : kDriveSheets) {
        const QString name = QString::fromUtf8(sheet.name);
        if (!search.isEmpty() && !name.contains(search, Qt::CaseInsensitive))
            continue;
        // Tested after the name filter, so only matches count: with a page size of 1, a search for
        // "training" still reaches the third sheet.
        if (files.size() >= pageSize)
            break;
        files.append(QJsonObject{
            {QStringLiteral("id"), QLatin1String(sheet.id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("modifiedTime"), isoTime(m_store.now().addDays(-sheet.daysAgo))}});
    }
    return {{QStringLiteral("files"), files}};
}

// Finds the sheet by its exact id and shows its name as title and heading; an id outside the list
// is answered as not found.
QString SheetService::spreadsheetPage(const QString& id) {
    for (const DriveSheet& sheet : kDriveSheets) {
        if (id == QLatin1String(sheet.id))
            return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1"
                                  "</title></head><body style=\"font-family:sans-serif\"><h1>%1"
                                  "</h1><p>The coach's spreadsheet, as the stand-in keeps it."
                                  "</p></body></html>")
                .arg(htmlEscaped(QString::fromUtf8(sheet.name)));
    }
    throw RouteError::notFound();
}

// Sets the picked file on the user's link. The time and mapping of an earlier file describe
// another sheet, so they are cleared, and the new file has to go through `analyze` and
// `confirmMapping` itself.
void SheetService::confirmFile(const QString& userId, const QJsonObject& body) {
    const QString fileId = body.value(QStringLiteral("fileId")).toString();
    const QString fileName = body.value(QStringLiteral("fileName")).toString();
    if (fileId.isEmpty())
        throw RouteError::badRequest();
    auto guard = m_store.lock();
    std::optional<Link> link = linkOf(userId);
    // Without consent this is a conflict with the link's state, not a missing resource, hence 409.
    if (!link || !link->connected)
        throw RouteError(409, QStringLiteral("not_connected"));
    link->fileId = fileId;
    link->fileName = fileName;
    // Keeps the file out of use for now: `sheetSync` reports a pending file as not connected, and
    // `sync` does not lift this status.
    link->syncStatus = QStringLiteral("pending");
    link->lastSyncAt.clear();
    link->mapping.clear();
    saveLink(userId, *link);
}

// Proposes a mapping and returns it without storing anything; it takes effect only when the client
// sends it to `confirmMapping`. The file id, the time and the hint are all that vary: the hint
// decides the target location, the categories and one confidence value.
QJsonObject SheetService::analyze(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    const std::optional<Link> link = linkOf(userId);
    if (!link || link->fileId.isEmpty())
        throw RouteError::notFound();
    const QString hint = body.value(QStringLiteral("hint")).toString();
    // A hint that mentions a table moves the targets into one, per day type.
    const bool table = hint.contains(QLatin1String("table"), Qt::CaseInsensitive);
    // The logged numbers use these columns in both layouts; the per-day layout names them for the
    // targets too.
    const QJsonObject macroColumns{{QStringLiteral("kcal"), QStringLiteral("B")},
                                   {QStringLiteral("proteinG"), QStringLiteral("C")},
                                   {QStringLiteral("fatG"), QStringLiteral("D")},
                                   {QStringLiteral("carbsG"), QStringLiteral("E")}};
    // With a table, K1:O3 covers the label in K and the four macros in L to O. There carbs come
    // before fat, unlike in the columns above, so the two sets cannot be swapped for each other.
    const QJsonObject location =
        table ? QJsonObject{{QStringLiteral("type"), QStringLiteral("fixedTable")},
                            {QStringLiteral("tableRange"), QStringLiteral("K1:O3")},
                            {QStringLiteral("labelColumn"), QStringLiteral("K")},
                            {QStringLiteral("macroColumns"),
                             QJsonObject{{QStringLiteral("kcal"), QStringLiteral("L")},
                                         {QStringLiteral("proteinG"), QStringLiteral("M")},
                                         {QStringLiteral("carbsG"), QStringLiteral("N")},
                                         {QStringLiteral("fatG"), QStringLiteral("O")}}}}
              : QJsonObject{{QStringLiteral("type"), QStringLiteral("perDayRow")},
                            {QStringLiteral("columns"), macroColumns}};
    // Pairs each label used in the sheet with the name of a target type. The table has one label
    // for training days and one for rest days; with a row per day a single default covers both.
    QJsonArray categories;
    if (table) {
        categories.append(
            QJsonObject{{QStringLiteral("sheetLabel"), QStringLiteral("TD")},
                        {QStringLiteral("targetTypeName"), QStringLiteral("Training")},
                        {QStringLiteral("confidence"), 0.9}});
        categories.append(QJsonObject{{QStringLiteral("sheetLabel"), QStringLiteral("NTD")},
                                      {QStringLiteral("targetTypeName"), QStringLiteral("Rest")},
                                      {QStringLiteral("confidence"), 0.9}});
    } else {
        categories.append(QJsonObject{{QStringLiteral("sheetLabel"), QStringLiteral("default")},
                                      {QStringLiteral("targetTypeName"), QStringLiteral("Default")},
                                      {QStringLiteral("confidence"), 0.9}});
    }
    // A copy, so weight and training are added to the logged columns alone and the set placed in
    // `location` keeps just the four macros.
    QJsonObject logged = macroColumns;
    logged.insert(QStringLiteral("weightKg"), QStringLiteral("F"));
    logged.insert(QStringLiteral("training"),
                  QJsonObject{{QStringLiteral("session"), QStringLiteral("G")},
                              {QStringLiteral("steps"), QStringLiteral("H")}});
    // The columns have to fit the ranges: dates, logged values and the sleep field use A to I,
    // inside A1:J200, while the target table begins at K, just outside that region.
    const QJsonObject mapping{
        {QStringLiteral("version"), 1},
        {QStringLiteral("sheetId"), link->fileId},
        {QStringLiteral("tabName"), QStringLiteral("Log")},
        {QStringLiteral("regionRange"), QStringLiteral("A1:J200")},
        {QStringLiteral("dateColumn"), QStringLiteral("A")},
        {QStringLiteral("headerRow"), 1},
        {QStringLiteral("loggedDataColumns"), logged},
        {QStringLiteral("targetLocation"), location},
        {QStringLiteral("effectiveRule"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("rowDate")},
                     {QStringLiteral("offsetDays"), 0}}},
        {QStringLiteral("targetCategories"), categories},
        {QStringLiteral("readOnlyCells"), QJsonArray{}},
        {QStringLiteral("locale"),
         QJsonObject{{QStringLiteral("decimalSeparator"), QStringLiteral(",")},
                     {QStringLiteral("dateFormat"), QStringLiteral("dd.MM.yyyy")}}},
        // The date column is read with too little confidence: the review
        // asks for it, and activation refuses until the user vouches for it.
        {QStringLiteral("confidence"),
         QJsonObject{{QStringLiteral("dateColumn"), 0.6},
                     {QStringLiteral("locationStrategy"), table ? 0.95 : 0.9},
                     {QStringLiteral("effectiveRule"), 0.85},
                     {QStringLiteral("targetCategories"), 0.9},
                     {QStringLiteral("loggedDataColumns"), 0.9},
                     {QStringLiteral("locale"), 0.7}}},
        {QStringLiteral("analyzedAt"), isoTime(m_store.now())},
        {QStringLiteral("checkupFields"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("sleep")},
                                {QStringLiteral("label"), QStringLiteral("Sleep (h)")},
                                {QStringLiteral("column"), QStringLiteral("I")},
                                {QStringLiteral("type"), QStringLiteral("number")},
                                {QStringLiteral("required"), false},
                                {QStringLiteral("confidence"), 0.7},
                                {QStringLiteral("unit"), QStringLiteral("h")}}}},
    };
    return {{QStringLiteral("mapping"), mapping}};
}

// Activates a mapping: checks it, stores it with the link, and leaves the sheet's targets as a
// suggestion for today. Three confidences must reach the limit; the others do not count, so a
// `locale` at 0.7 blocks nothing.
void SheetService::confirmMapping(const QString& userId, const QJsonObject& body) {
    const QJsonObject mapping = body.value(QStringLiteral("mapping")).toObject();
    if (mapping.isEmpty())
        throw RouteError::badRequest();
    const QJsonObject confidence = mapping.value(QStringLiteral("confidence")).toObject();
    // Runs before the lock and before any write, so a refused mapping leaves the link as it was.
    if (!critical(confidence, "dateColumn") || !critical(confidence, "locationStrategy") ||
        !critical(confidence, "targetCategories"))
        throw RouteError::badRequest(QStringLiteral("low_confidence_critical_field"));
    auto guard = m_store.lock();
    std::optional<Link> link = linkOf(userId);
    if (!link || link->fileId.isEmpty())
        throw RouteError::notFound();
    // The link is saved before the targets are compared, so it becomes active even when no
    // suggestion follows.
    link->syncStatus = QStringLiteral("active");
    link->lastSyncAt = isoTime(m_store.now());
    link->mapping = QString::fromUtf8(QJsonDocument(mapping).toJson(QJsonDocument::Compact));
    saveLink(userId, *link);
    // The coach's sheet holds new targets: they wait on today for the user,
    // unless they are the targets in force already.
    if (inForce(userId, m_store.todayKey(), kSheetTargets))
        return;
    // Takes the place of an earlier suggestion of the user. The new key makes an answer to the
    // earlier one fail with not found instead of applying to these numbers.
    m_store
        .prepare("INSERT OR REPLACE INTO target_suggestions(user_id, date, suggestion_key, "
                 "protein, carbs, fat, kcal) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, userId)
        .bind(2, m_store.todayKey())
        .bind(3, QStringLiteral("sheet-") + BackendStore::newId())
        .bind(4, kSheetTargets.proteinG)
        .bind(5, kSheetTargets.carbsG)
        .bind(6, kSheetTargets.fatG)
        .bind(7, kSheetTargets.kcal)
        .run();
}

// Whether `targets` equal those the day already uses. Calories are compared as whole numbers:
// 2300.5 rounds to 2301 and matches a day's 2301. A day without targets reads as zeros, so targets
// above zero count as not in force.
bool SheetService::inForce(const QString& userId, const QString& date,
                           const dayrules::Macros& targets) {
    const QJsonObject current =
        m_days.todayTotals(userId, date).value(QStringLiteral("targets")).toObject();
    // Grams may differ by less than 0.05, which absorbs floating-point noise but still tells 180.5
    // from 180.6.
    const auto same = [&](const char* key, double value) {
        return std::abs(current.value(QLatin1String(key)).toDouble() - value) < 0.05;
    };
    return current.value(QStringLiteral("kcal")).toInteger() == std::llround(targets.kcal) &&
           same("proteinG", targets.proteinG) && same("carbsG", targets.carbsG) &&
           same("fatG", targets.fatG);
}

// Answers a sync by updating the link's status and time; the counts in the answer are constants. A
// link without a file is answered as not found.
QJsonObject SheetService::sync(const QString& userId) {
    auto guard = m_store.lock();
    std::optional<Link> link = linkOf(userId);
    if (!link || link->fileId.isEmpty())
        throw RouteError::notFound();
    // The sheet named "Paused" stands for a layout the backend can no longer read.
    if (link->fileName == QLatin1String("Paused")) {
        // The time of the last sync is left alone here, so it still tells when the sheet last
        // synced. The request itself was handled, so `ok` stays true and the caller has to look at
        // `status`.
        link->syncStatus = QStringLiteral("paused");
        saveLink(userId, *link);
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("status"), QStringLiteral("paused")},
                {QStringLiteral("inserted"), 0},
                {QStringLiteral("wroteCells"), 0}};
    }
    // A pending file stays pending, because only a confirmed mapping may activate it; any other
    // status becomes active. The time below is set in both cases.
    if (link->syncStatus != QLatin1String("pending"))
        link->syncStatus = QStringLiteral("active");
    link->lastSyncAt = isoTime(m_store.now());
    saveLink(userId, *link);
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("status"), link->syncStatus},
            {QStringLiteral("inserted"), 3},
            {QStringLiteral("wroteCells"), 12}};
}

// Forgets the file and everything tied to it but leaves `connected` set, so the user can pick
// another file without a new consent. Calling it again is answered as not found, since no file is
// left.
void SheetService::disconnect(const QString& userId) {
    auto guard = m_store.lock();
    std::optional<Link> link = linkOf(userId);
    if (!link || link->fileId.isEmpty())
        throw RouteError::notFound();
    link->fileId.clear();
    link->fileName.clear();
    link->syncStatus.clear();
    link->lastSyncAt.clear();
    link->mapping.clear();
    saveLink(userId, *link);
    // The open suggestion came from the sheet just dropped, so it must not be offered any longer.
    m_store.prepare("DELETE FROM target_suggestions WHERE user_id = ?1").bind(1, userId).run();
}

// A shorter view of the link than `status`, in which `connected` means a file past its pending
// stage, not consent. Right after a file is picked, `status` says connected and this says not.
// Without a stored link there is no answer at all.
std::optional<QJsonObject> SheetService::sheetSync(const QString& userId) {
    auto guard = m_store.lock();
    const std::optional<Link> link = linkOf(userId);
    if (!link)
        return std::nullopt;
    if (link->fileId.isEmpty() || link->syncStatus == QLatin1String("pending"))
        return QJsonObject{{QStringLiteral("connected"), false},
                           {QStringLiteral("state"), QStringLiteral("ok")}};
    // "paused" and "error" pass through; any other status, "active" included, is reported as "ok".
    QJsonObject sync{{QStringLiteral("connected"), true},
                     {QStringLiteral("state"),
                      link->syncStatus == QLatin1String("paused")  ? QStringLiteral("paused")
                      : link->syncStatus == QLatin1String("error") ? QStringLiteral("error")
                                                                   : QStringLiteral("ok")}};
    if (!link->lastSyncAt.isEmpty())
        sync.insert(QStringLiteral("lastSyncedAt"), link->lastSyncAt);
    return sync;
}

// The suggestion stored for exactly this date, with the current targets beside it. One made
// yesterday is not offered today, although its row remains until it is answered, replaced or
// dropped with the sheet.
std::optional<QJsonObject> SheetService::pendingSuggestion(const QString& userId,
                                                           const QString& date) {
    auto guard = m_store.lock();
    // Calories are selected last but come first in `Macros`, hence the index order 4, 1, 2, 3 in
    // the comparison below.
    auto row = m_store.prepare("SELECT suggestion_key, protein, carbs, fat, kcal FROM "
                               "target_suggestions WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    if (!row.next())
        return std::nullopt;
    // Targets the user has in force already are no change to offer.
    if (inForce(userId, date, {row.real(4), row.real(1), row.real(2), row.real(3)}))
        return std::nullopt;
    QJsonObject suggestion{
        {QStringLiteral("proteinG"), row.real(1)}, {QStringLiteral("carbsG"), row.real(2)},
        {QStringLiteral("fatG"), row.real(3)},     {QStringLiteral("kcal"), row.real(4)},
        {QStringLiteral("setOnDate"), date},       {QStringLiteral("suggestionKey"), row.text(0)}};
    // The targets in force on the day, the defaults included while the user
    // has set none of their own: the card compares the suggestion with them.
    const QJsonObject current =
        m_days.todayTotals(userId, date).value(QStringLiteral("targets")).toObject();
    // With no targets on the day the entry is left out entirely, so a reader has to expect it to
    // be absent.
    if (!current.isEmpty())
        suggestion.insert(QStringLiteral("currentTargets"),
                          QJsonObject{{QStringLiteral("proteinG"), current.value("proteinG")},
                                      {QStringLiteral("carbsG"), current.value("carbsG")},
                                      {QStringLiteral("fatG"), current.value("fatG")},
                                      {QStringLiteral("kcal"), current.value("kcal")}});
    return suggestion;
}

// Turns the suggestion into the user's targets and removes it. The key must be the stored one: a
// suggestion already answered or replaced is not found, so a repeated confirmation sets nothing
// twice.
void SheetService::confirmSuggestion(const QString& userId, const QJsonObject& body) {
    const QString key = body.value(QStringLiteral("suggestionKey")).toString();
    auto guard = m_store.lock();
    auto row =
        m_store.prepare("SELECT date, protein, carbs, fat, kcal FROM target_suggestions WHERE "
                        "user_id = ?1 AND suggestion_key = ?2");
    row.bind(1, userId).bind(2, key);
    if (!row.next())
        throw RouteError::notFound();
    // The targets are the four numbers the card confirmed, as sent; a number
    // left out is the suggestion's own.
    const auto number = [&](const char* key, double suggested) {
        // Only a JSON number counts as sent. With 180.5 suggested, a sent 175 is used, while the
        // text "175" falls back to 180.5.
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isDouble() ? value : QJsonValue(suggested);
    };
    // The date sent by the client wins if `isDayKey` accepts it; a missing or malformed one gives
    // way to the suggestion's own date.
    const QString sentDate = body.value(QStringLiteral("setOnDate")).toString();
    // Comes before the DELETE: if setting the targets throws, the suggestion is still there and
    // can be confirmed again.
    m_targets.setMacroTargets(
        userId,
        {{QStringLiteral("proteinG"), number("proteinG", row.real(1))},
         {QStringLiteral("carbsG"), number("carbsG", row.real(2))},
         {QStringLiteral("fatG"), number("fatG", row.real(3))},
         {QStringLiteral("kcal"), number("kcal", row.real(4))},
         {QStringLiteral("effectiveDate"), dayrules::isDayKey(sentDate) ? sentDate : row.text(0)}});
    m_store.prepare("DELETE FROM target_suggestions WHERE user_id = ?1").bind(1, userId).run();
}

// Removes the suggestion and leaves the targets as they are. The key is looked up first, because a
// DELETE that matches no row would pass silently; this way a late rejection of a replaced
// suggestion is refused and the newer one stays.
void SheetService::rejectSuggestion(const QString& userId, const QJsonObject& body) {
    const QString key = body.value(QStringLiteral("suggestionKey")).toString();
    auto guard = m_store.lock();
    auto row = m_store.prepare(
        "SELECT 1 FROM target_suggestions WHERE user_id = ?1 AND suggestion_key = ?2");
    row.bind(1, userId).bind(2, key);
    if (!row.next())
        throw RouteError::notFound();
    // Deleting by user is enough, as the table holds one suggestion per user and its key has just
    // been matched.
    m_store.prepare("DELETE FROM target_suggestions WHERE user_id = ?1").bind(1, userId).run();
}

} // namespace localbackend
