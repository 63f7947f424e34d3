#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the chat's parts share about the moment: the day on display, whether
// a turn runs, and the app's hooks into the chat (sign-out on a refused
// session, tool starts and completions). The store owns one and hands it to
// each part through its constructor, so that no part calls back into the
// store. The day and the in-flight flag have change signals; their setters
// notify only when the value differs.
class ChatSession : public QObject {
    Q_OBJECT
public:
    using SignOutHandler = std::function<QCoro::Task<>()>;
    using ToolStartedHandler = std::function<void(const QString& toolName)>;
    using ToolCompletedHandler = std::function<void(const QString& toolName, const QString& day)>;
    using ToolsReconciledHandler =
        std::function<void(const QSet<QString>& toolNames, const QString& day)>;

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
    const ToolCompletedHandler& onToolCompleted() const { return m_onToolCompleted; }
    const ToolsReconciledHandler& onToolsReconciled() const { return m_onToolsReconciled; }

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
    void setOnToolCompleted(ToolCompletedHandler handler) {
        m_onToolCompleted = std::move(handler);
    }
    void setOnToolsReconciled(ToolsReconciledHandler handler) {
        m_onToolsReconciled = std::move(handler);
    }

    // Calls the hook when one is set.
    void toolStarted(const QString& toolName) const {
        if (m_onToolStarted)
            m_onToolStarted(toolName);
    }
    void toolCompleted(const QString& toolName, const QString& day) const {
        if (m_onToolCompleted)
            m_onToolCompleted(toolName, day);
    }
    void toolsReconciled(const QSet<QString>& toolNames, const QString& day) const {
        if (m_onToolsReconciled)
            m_onToolsReconciled(toolNames, day);
    }

signals:
    void currentDateChanged();
    void inFlightChanged();

private:
    QString m_currentDate;
    bool m_inFlight = false;
    std::optional<QString> m_streamingInto;
    SignOutHandler m_signOutHandler;
    ToolStartedHandler m_onToolStarted;
    ToolCompletedHandler m_onToolCompleted;
    ToolsReconciledHandler m_onToolsReconciled;
};
