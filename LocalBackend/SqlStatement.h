#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace localbackend {

// One prepared SQLite statement. Values always travel as bound parameters,
// never as SQL text. Throws std::runtime_error with SQLite's message on any
// failure. Used under the store's lock only.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement& operator=(SqlStatement&&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    SqlStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    SqlStatement& bind(int index, double value);
    SqlStatement& bind(int index, const QByteArray& blob);
    SqlStatement& bind(int index, const std::optional<QString>& value);
    SqlStatement& bind(int index, const std::optional<double>& value);
    SqlStatement& bindNull(int index);

    // Advances to the next row; false when there is none.
    bool next();
    // Runs the statement to its end; returns the number of rows it changed.
    int run();

    // Columns are numbered from 0.
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;
    bool isNull(int column) const;
    QByteArray blob(int column) const;

private:
    void check(int rc) const;

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace localbackend
