#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A file operation of the app's own storage failed (the session file could not
// be located, read, written or removed; a body could not be staged). It is not
// an APIError: backend calls pass it through to their callers unchanged.
class FileSystemError : public std::exception {
public:
    // `path` is the file or folder concerned; `reason` what the system said.
    FileSystemError(QString operation, QString path, QString reason);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }
    // "<operation> <path>: <reason>"
    QString description() const { return QString::fromUtf8(m_what); }

    const char* what() const noexcept override { return m_what.constData(); }

    // The text of the current errno, for failures of POSIX calls.
    static QString errnoText(int error);

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
    QByteArray m_what;
};
