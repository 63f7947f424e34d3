/*
 * Formats the message once, at construction, so what() can hand out a pointer that lives as long
 * as the error.
 */
#include "platform/FileSystemError.h"

#include <cstring>

// m_what reads the members because the parameters are already moved from, so it must stay declared
// after them.
FileSystemError::FileSystemError(QString operation, QString path, QString reason)
    : m_operation(std::move(operation))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_what(QStringLiteral("%1 %2: %3").arg(m_operation, m_path, m_reason).toUtf8()) {}

QString FileSystemError::errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
