#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the chat's parts share about the moment: the day on display, whether
// a turn runs, and the app's hooks into the chat (sign-out on a refused
// session, tool starts) and its signals out of it (tool completions). The
// store owns one and hands it to each part through its constructor, so that
// no part calls back into the store. The day and the in-flight flag have
// change signals; their setters notify only when the value differs.
class ChatSession : public QObject {
    Q_OBJECT
public:
    using SignOutHandler = std::function<QCoro::Task<>()>;
    using ToolStartedHandler = std::function<void(const QString& toolName)>;

    explicit ChatSession(QString currentDate, QObject* parent = nullptr)
        : QObject(parent)
        , m_currentDate(std::move(currentDate)) {}

    const QString& currentDate() const { return m_currentDate; }
    bool inFlight() const { return m_inFlight; }
    // Whether a running turn's stream may still write into the day: from the
    // turn's start until its stream is over (ended, failed or stopped).
    bool isStreamingInto(const QString& day) const { return m_streamingInto == day; }
    const SignOutHandler& signOutHandler() const { return m_signOutHandler; }
    const ToolStartedHandler& onToolStarted() const { return m_onToolStarted; }

    void setCurrentDate(const QString& day) {
        if (m_currentDate == day)
            return;
        m_currentDate = day;
        emit currentDateChanged();
    }
    void setInFlight(bool value) {
        if (m_inFlight == value)
            return;
        m_inFlight = value;
        emit inFlightChanged();
    }
    void setStreamingInto(std::optional<QString> day) { m_streamingInto = std::move(day); }
    void setSignOutHandler(SignOutHandler handler) { m_signOutHandler = std::move(handler); }
    void setOnToolStarted(ToolStartedHandler handler) { m_onToolStarted = std::move(handler); }

    // Calls the hook when one is set.
    void toolStarted(const QString& toolName) const {
        if (m_onToolStarted)
            m_onToolStarted(toolName);
    }
    // Tells whoever listens; with no listener nothing happens.
    void toolCompleted(const QString& toolName, const QString& day) {
        emit toolCompletedFor(toolName, day);
    }
    void toolsReconciled(const QSet<QString>& toolNames, const QString& day) {
        emit toolsReconciledFor(toolNames, day);
    }

signals:
    void currentDateChanged();
    void inFlightChanged();
    // A tool call completed in the stream, or a card's action did, for `day`.
    void toolCompletedFor(const QString& toolName, const QString& day);
    // A recovery from the server brought newly completed tool calls for `day`.
    void toolsReconciledFor(const QSet<QString>& toolNames, const QString& day);

private:
    QString m_currentDate;
    bool m_inFlight = false;
    std::optional<QString> m_streamingInto;
    SignOutHandler m_signOutHandler;
    ToolStartedHandler m_onToolStarted;
};
