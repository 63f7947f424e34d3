#pragma once

#include "SqlStatement.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>

struct sqlite3;

namespace localbackend {

// The stand-in's SQLite file: opens it, creates the schema and seeds the food
// catalogue. Requests arrive on several server threads; each service holds
// lock() for the whole of its work, so one request's reads and writes are
// never interleaved with another's. Also the one clock of the backend.
class BackendStore {
public:
    using Clock = std::function<QDateTime()>;

    // Opens (or creates) the database file at `path`. Throws std::runtime_error.
    explicit BackendStore(const QString& path);
    ~BackendStore();
    BackendStore(const BackendStore&) = delete;
    BackendStore& operator=(const BackendStore&) = delete;

    std::unique_lock<std::recursive_mutex> lock() {
        return std::unique_lock<std::recursive_mutex>(m_mutex);
    }
    SqlStatement prepare(const char* sql) { return SqlStatement(m_db, sql); }
    // Runs fixed SQL without parameters (schema, transactions).
    void exec(const char* sql);
    // Runs `work` in one transaction and returns what it returns: anything it
    // throws rolls the whole of it back, so a refused request changes nothing.
    template <class F>
    auto transaction(F&& work) {
        exec("BEGIN");
        try {
            auto result = work();
            exec("COMMIT");
            return result;
        } catch (...) {
            exec("ROLLBACK");
            throw;
        }
    }

    // The current time; tests move it.
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Today's day key in the backend's local time zone.
    QString todayKey() const;

    static QString newId();

private:
    void createSchema();
    void seedFoods();

    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    Clock m_clock;
};

} // namespace localbackend
