#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// Collects every Qt log line while it lives, and passes nothing on.
class LogCapture {
public:
    struct Line {
        QString category;
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines() const;
    // Lines of one category, e.g. "com.kolvane.app.APIClient".
    QList<Line> lines(const QString& category) const;
    QStringList texts(const QString& category) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable QMutex m_mutex;
    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
};
