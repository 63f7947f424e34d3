/*
 * Opens the SQLite database, brings its tables up to the current layout and fills in the food
 * catalogue, all within the constructor, so a store that was constructed is ready for use. New
 * files and old ones take the same path: tables are created if absent, then columns that older
 * files lack are added, then foods not yet there are inserted. SQL that fails in exec() is
 * reported as std::runtime_error. The clock and the ids that rows are keyed by come from here as
 * well.
 */
#include "BackendStore.h"

#include <QFile>
#include <QUuid>

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace localbackend {

namespace {

// Each statement is skipped when its table or index exists, so this can run at every start. For
// the same reason a column added to a table here does not reach existing files: it also needs an
// ALTER TABLE in createSchema(), which is where macro_targets gets kcal and weights gets its
// source and scale columns. No table declares a foreign key, so rows belong together by id alone.
// users.email is unique, but SQLite lets many rows have NULL there.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY, email TEXT UNIQUE, name TEXT, created_at TEXT NOT NULL,
  is_guest INTEGER NOT NULL DEFAULT 0, gender TEXT, birthdate TEXT,
  preferred_foods TEXT NOT NULL DEFAULT '[]', language TEXT,
  language_prompt_declined INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS login_codes(
  email TEXT PRIMARY KEY, code_hash TEXT NOT NULL, link_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL, attempts_left INTEGER NOT NULL, used INTEGER NOT NULL,
  sends INTEGER NOT NULL, window_start INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS foods(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, brand TEXT, kcal REAL NOT NULL,
  protein REAL NOT NULL, carbs REAL NOT NULL, fat REAL NOT NULL, owner_id TEXT);
CREATE TABLE IF NOT EXISTS meal_entries(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, date TEXT NOT NULL, food_id TEXT NOT NULL,
  meal_type TEXT, amount_g REAL, verified INTEGER NOT NULL, source TEXT, plan_id TEXT);
CREATE INDEX IF NOT EXISTS meal_entries_day ON meal_entries(user_id, date);
CREATE TABLE IF NOT EXISTS meal_plans(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, date TEXT NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS macro_targets(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, type_id TEXT NOT NULL,
  effective_date TEXT NOT NULL, protein REAL NOT NULL, carbs REAL NOT NULL, fat REAL NOT NULL,
  UNIQUE(user_id, type_id, effective_date));
CREATE TABLE IF NOT EXISTS day_types(
  user_id TEXT NOT NULL, date TEXT NOT NULL, type_id TEXT NOT NULL,
  PRIMARY KEY(user_id, date));
CREATE TABLE IF NOT EXISTS threads(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, local_date TEXT NOT NULL,
  created_at TEXT NOT NULL, UNIQUE(user_id, local_date));
CREATE TABLE IF NOT EXISTS messages(
  thread_id TEXT NOT NULL, id TEXT NOT NULL, role TEXT NOT NULL, parts TEXT NOT NULL,
  created_at TEXT NOT NULL, PRIMARY KEY(thread_id, id));
CREATE TABLE IF NOT EXISTS images(
  key TEXT PRIMARY KEY, user_id TEXT NOT NULL, content_type TEXT NOT NULL,
  bytes BLOB NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS demo_users(user_id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS skipped_slots(
  user_id TEXT NOT NULL, date TEXT NOT NULL, slot_id TEXT NOT NULL,
  PRIMARY KEY(user_id, date, slot_id));
CREATE TABLE IF NOT EXISTS dated_slots(
  user_id TEXT NOT NULL, date TEXT NOT NULL, slot_id TEXT NOT NULL, slot_type TEXT NOT NULL,
  name TEXT NOT NULL, usual_time TEXT NOT NULL, meal_type TEXT, checkup_slot_key TEXT,
  PRIMARY KEY(user_id, date, slot_id));
CREATE TABLE IF NOT EXISTS settled_days(
  user_id TEXT NOT NULL, date TEXT NOT NULL, PRIMARY KEY(user_id, date));
CREATE TABLE IF NOT EXISTS training_logs(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, date TEXT NOT NULL, type TEXT NOT NULL,
  note TEXT, duration_mins INTEGER);
CREATE TABLE IF NOT EXISTS training_types(
  user_id TEXT NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL, category TEXT,
  sort_order INTEGER NOT NULL, sheet_column TEXT, sheet_value_kind TEXT,
  PRIMARY KEY(user_id, id));
CREATE TABLE IF NOT EXISTS training_catalogues(user_id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS weights(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, date TEXT NOT NULL, weight_kg REAL NOT NULL,
  logged_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS weight_requests(
  user_id TEXT NOT NULL, request_key TEXT NOT NULL, answer TEXT NOT NULL,
  PRIMARY KEY(user_id, request_key));
CREATE TABLE IF NOT EXISTS food_visibility(
  food_id TEXT PRIMARY KEY, is_public INTEGER NOT NULL);
)sql";

// The rows of kFoods fill this by position, so the order of the four numbers matters: the egg's
// 143, 12.6, 0.7 and 9.5 are kcal, protein, carbs and fat.
struct SeedFood {
    const char* id;
    const char* name;
    double kcal, protein, carbs, fat; // per 100 g
};

// A small catalogue that the scripts and the plans draw from.
const SeedFood kFoods[] = {
    {"food-egg", "Egg", 143, 12.6, 0.7, 9.5},
    {"food-oats", "Rolled oats", 379, 13.2, 67.7, 6.5},
    {"food-greek-yogurt", "Greek yogurt", 97, 9.0, 3.9, 5.0},
    {"food-banana", "Banana", 89, 1.1, 22.8, 0.3},
    {"food-chicken", "Chicken breast", 165, 31.0, 0.0, 3.6},
    {"food-rice", "Cooked rice", 130, 2.7, 28.2, 0.3},
    {"food-broccoli", "Broccoli", 34, 2.8, 6.6, 0.4},
    {"food-salmon", "Salmon", 208, 20.4, 0.0, 13.4},
    {"food-potato", "Potato", 77, 2.0, 17.0, 0.1},
    {"food-olive-oil", "Olive oil", 884, 0.0, 0.0, 100.0},
    {"food-almonds", "Almonds", 579, 21.0, 22.0, 50.0},
    {"food-bread", "Wholegrain bread", 247, 13.0, 41.0, 3.4},
};

} // namespace

BackendStore::BackendStore(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    // FULLMUTEX lets several threads use the one connection. It guards single SQLite calls only;
    // keeping a group of statements together is the task of lock().
    const int rc = sqlite3_open_v2(
        file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // SQLite usually hands back a handle even when opening fails, and the message lives in it, so
    // it is copied before the close. The handle is null only when memory ran out, and closing null
    // does nothing.
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
    }
    // The file holds sessions and e-mail addresses: owner only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 5000);
    // WAL keeps side files next to the database, and SQLite gives them the main file's
    // permissions, so those are narrowed before this line. The journal mode stays with the file,
    // while foreign_keys has to be switched on for each connection.
    exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
    createSchema();
    seedFoods();
}

// Statements prepared on the connection must be gone by now, since sqlite3_close refuses to close
// while one is left.
BackendStore::~BackendStore() {
    sqlite3_close(m_db);
}

// Runs the statements in `sql` one after another and stops at the first that fails; those before
// it keep their effect unless a transaction is open. The error text belongs to SQLite, so it is
// copied and freed before the throw.
void BackendStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

void BackendStore::createSchema() {
    exec(kSchema);
    // A file from before foods had owners: its foods stay the catalogue's,
    // which nobody changes.
    auto guard = lock();
    // ALTER TABLE has no "if not exists" for columns, so each is looked up first. The added
    // columns allow NULL, which is what rows from before the change then hold.
    if (!prepare("SELECT 1 FROM pragma_table_info('foods') WHERE name = 'owner_id'").next())
        exec("ALTER TABLE foods ADD COLUMN owner_id TEXT");
    // A file from before targets kept the calories they were set with.
    if (!prepare("SELECT 1 FROM pragma_table_info('macro_targets') WHERE name = 'kcal'").next())
        exec("ALTER TABLE macro_targets ADD COLUMN kcal REAL");
    // A file from before training kept its minutes.
    if (!prepare("SELECT 1 FROM pragma_table_info('training_logs') WHERE name = 'duration_mins'")
             .next())
        exec("ALTER TABLE training_logs ADD COLUMN duration_mins INTEGER");
    // A file from before weigh-ins had sources and recording times.
    for (const char* column :
         {"source TEXT", "scale_id TEXT", "impedance_ohms REAL", "created_at TEXT"}) {
        // The first word of the definition is the column's name: "impedance_ohms REAL" gives
        // "impedance_ohms".
        const QByteArray name = QByteArray(column).split(' ').front();
        bool present = false;
        {
            // The inner block ends this statement's life before the ALTER TABLE, which SQLite can
            // refuse while a read on the same connection is unfinished.
            auto existing = prepare("SELECT 1 FROM pragma_table_info('weights') WHERE name = ?1");
            existing.bind(1, QString::fromLatin1(name));
            present = existing.next();
        }
        if (!present)
            exec(("ALTER TABLE weights ADD COLUMN " + QByteArray(column)).constData());
    }
}

void BackendStore::seedFoods() {
    auto guard = lock();
    for (const SeedFood& food : kFoods) {
        // Runs at every start, and a food whose id exists is left as it is. A new entry in kFoods
        // therefore reaches old files, but a corrected number does not.
        prepare("INSERT OR IGNORE INTO foods(id, name, kcal, protein, carbs, fat) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, QString::fromLatin1(food.id))
            .bind(2, QString::fromLatin1(food.name))
            .bind(3, food.kcal)
            .bind(4, food.protein)
            .bind(5, food.carbs)
            .bind(6, food.fat)
            .run();
    }
}

// Goes through now(), so a clock set with setClock() moves the day too. With local time at UTC+1,
// 23:30 UTC already gives the next day's key. Keys in this form sort by date when compared as
// text.
QString BackendStore::todayKey() const {
    return now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A random UUID as 36 characters, so ids can be made without asking the database.
QString BackendStore::newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace localbackend
