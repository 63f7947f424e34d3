/*
 * Wraps one SQLite statement from preparation to finalization. A caller binds parameters, then
 * either reads columns after each next() that returns true, or calls run() when only the effect
 * matters. The results of preparing, binding and stepping go through check(), which turns error
 * codes into exceptions; the column readers make no such check.
 */
#include "SqlStatement.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace localbackend {

SqlStatement::SqlStatement(sqlite3* db, const char* sql)
    : m_db(db) {
    // On an error SQLite leaves the handle null, so a throw from here, which skips the destructor,
    // leaves nothing to finalize.
    check(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr));
}

SqlStatement::~SqlStatement() {
    if (m_statement)
        sqlite3_finalize(m_statement);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(other.m_statement) {
    // Without this, both destructors would finalize the same handle.
    other.m_statement = nullptr;
}

void SqlStatement::check(int rc) const {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(m_db));
}

SqlStatement& SqlStatement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, because utf8 is gone once this
    // returns.
    check(sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, double value) {
    check(sqlite3_bind_double(m_statement, index, value));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QByteArray& blob) {
    check(sqlite3_bind_blob64(m_statement, index, blob.constData(),
                              static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT));
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const std::optional<QString>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

SqlStatement& SqlStatement::bind(int index, const std::optional<double>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

SqlStatement& SqlStatement::bindNull(int index) {
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool SqlStatement::next() {
    const int rc = sqlite3_step(m_statement);
    check(rc);
    return rc == SQLITE_ROW;
}

int SqlStatement::run() {
    while (next()) {
    }
    // SQLite counts the connection's latest INSERT, UPDATE or DELETE here, so a SELECT leaves the
    // earlier count standing.
    return sqlite3_changes(m_db);
}

QString SqlStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Asked after the text call, so that the size is that of the UTF-8 form. A NULL column gives a
    // null QString.
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

std::optional<QString> SqlStatement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 SqlStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

double SqlStatement::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

std::optional<double> SqlStatement::optionalReal(int column) const {
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

bool SqlStatement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QByteArray SqlStatement::blob(int column) const {
    // SQLite gives a null pointer for a zero-length blob too, so NULL and empty both come back as
    // an empty array; isNull() tells them apart.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(data, size) : QByteArray();
}

} // namespace localbackend
