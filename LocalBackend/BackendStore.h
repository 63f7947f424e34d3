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
    // Work that starts inside another's transaction (a lazy first seeding
    // within a request's change) runs as a savepoint of it: its own failure
    // undoes only its part, and it is kept only if the outer work commits.
    template <class F>
    auto transaction(F&& work) {
        const bool outermost = m_transactionDepth == 0;
        exec(outermost ? "BEGIN" : "SAVEPOINT nested_work");
        ++m_transactionDepth;
        struct Depth {
            int& depth;
            ~Depth() { --depth; }
        } depth{m_transactionDepth};
        try {
            auto result = work();
            exec(outermost ? "COMMIT" : "RELEASE nested_work");
            return result;
        } catch (...) {
            if (outermost) {
                exec("ROLLBACK");
            } else {
                exec("ROLLBACK TO nested_work");
                exec("RELEASE nested_work");
            }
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
    // Transactions open on this thread's lock(): nested ones are savepoints.
    int m_transactionDepth = 0;
    Clock m_clock;
};

} // namespace localbackend
