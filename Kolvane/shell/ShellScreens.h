#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class AppStore;
class AuthCoordinator;
class CoachMarkStore;
class ChatStreamingStore;
class DayStateStore;
class MentorSheetStore;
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
    // The shell's link to the coach's spreadsheet.
    MentorSheetStore* mentorSheet = nullptr;
    // The shell's one-time tips; none where the shell has no tips.
    CoachMarkStore* coachMarks = nullptr;
};

// Sheets the shell has a place for whose screens the app does not build yet:
// their keys, and the names their placeholders carry.
struct EstimateFlowScreen {
    static constexpr char screenName[] = "EstimateFlowView";
};
struct EditTargetsScreen {
    static constexpr char screenName[] = "EditTargetsSheet";
};

// The one seam through which the screens of the app's areas plug into the
// shell and the root: a factory per screen type (ChatDrawerView, DayBodyView,
// ChatSheetView, AccountSheet, EstimateFlowScreen, ...). Each area's views
// library fills its own in a setup function (`setupDayScreens`, ...), which
// the composition root calls in order. A screen is keyed by its name: the
// view's class name, or `screenName` of a key that is not a view. `make`
// gives nullptr for a screen nobody filled; the shell shows a placeholder
// under the screen's name in its place.
class ShellScreens {
public:
    using Factory = std::function<QWidget*(const ShellContext& context, QWidget* parent)>;

    template <typename Screen>
    static QString name() {
        if constexpr (requires { Screen::screenName; })
            return QString::fromLatin1(Screen::screenName);
        else {
            // Without Q_OBJECT the class name would be its base's.
            static_assert(QtPrivate::HasQ_OBJECT_Macro<Screen>::Value,
                          "a screen type is a Q_OBJECT class or names itself in screenName");
            return QString::fromLatin1(Screen::staticMetaObject.className());
        }
    }

    template <typename Screen>
    void set(Factory factory) {
        m_factories.insert(name<Screen>(), std::move(factory));
    }
    template <typename Screen>
    bool has() const {
        return m_factories.contains(name<Screen>());
    }
    // The screen, or nullptr when none was filled.
    template <typename Screen>
    QWidget* make(const ShellContext& context, QWidget* parent) const {
        return make(name<Screen>(), context, parent);
    }

private:
    QWidget* make(const QString& screenName, const ShellContext& context, QWidget* parent) const;

    QHash<QString, Factory> m_factories;
};
