/*
 * Takes over Qt's message handler while an instance lives and stores each line instead of printing
 * it. The handler is a plain function, so it finds the instance through one file-wide pointer,
 * which allows one capture at a time.
 */
#include "support/LogCapture.h"

#include <QMutexLocker>

namespace {
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture() {
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!g_active)
        return;
    // Qt calls the handler on whichever thread logs, hence the lock.
    QMutexLocker lock(&g_active->m_mutex);
    g_active->m_lines.append(
        {QString::fromUtf8(context.category ? context.category : "default"), type, text});
}

QList<LogCapture::Line> LogCapture::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QList<LogCapture::Line> LogCapture::lines(const QString& category) const {
    QList<Line> result;
    // Filters a copy, so the lock is already released; taking the non-recursive mutex around this
    // call would deadlock.
    for (const Line& line : lines()) {
        if (line.category == category)
            result.append(line);
    }
    return result;
}

QStringList LogCapture::texts(const QString& category) const {
    QStringList result;
    for (const Line& line : lines(category))
        result.append(line.text);
    return result;
}

void LogCapture::clear() {
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
