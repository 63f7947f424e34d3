#pragma once

#include <QHash>
#include <QString>

#include <functional>

class AppStore;
class AuthCoordinator;
class ChatStreamingStore;
class DayStateStore;
class QWidget;

// What a screen hosted by the chat shell is built from: the shell's own set
// of stores and the app-wide state, and the shell's reload of the viewed day
// for the screens' completion callbacks.
struct ShellContext {
    AuthCoordinator& auth;
    AppStore& app;
    ChatStreamingStore& chat;
    DayStateStore& dayState;
    std::function<void()> reloadViewedDay;
    // The day a day sheet is built for (the viewed day, or the checkup date).
    QString date;
};

// The one seam through which the screens of other parts of the app plug into
// the shell and the root: a factory per view name ("ChatDrawerView",
// "DayBodyView", "ChatSheetView", "AccountSheetView", "EstimateFlowView", ...),
// filled by the composition root. A name without a factory gets a
// PlaceholderView under that name.
class ShellScreens {
public:
    using Factory = std::function<QWidget*(const ShellContext& context, QWidget* parent)>;

    void set(const QString& viewName, Factory factory) {
        m_factories.insert(viewName, std::move(factory));
    }
    bool has(const QString& viewName) const { return m_factories.contains(viewName); }
    // The view, or a placeholder; its object name is `viewName` either way.
    QWidget* make(const QString& viewName, const ShellContext& context, QWidget* parent) const;

private:
    QHash<QString, Factory> m_factories;
};
