#pragma once

#include "shell/SheetRequests.h"
#include "shell/ShellSheet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>

class AppStore;
class AuthCoordinator;
class CoachMarkStore;
class ChatStreamingStore;
class DayStateStore;
class MentorSheetStore;
class QWidget;
class WindowHost;

// What a screen hosted by the chat shell is built from. Each area's factory
// takes the narrowest of these that holds what it uses: every screen gets the
// day it is built for and the requests by which it asks for a sheet; the
// screens of a day also the shell's day store, its reload and the link to the
// coach's spreadsheet; the account's the sign-in; and only the shell's own
// day and chat, and the app's sheets, the shell's chat store and the app-wide
// state. The shell builds the widest and hands each factory the part it
// takes; each area registers through a `ShellScreensFor` of the widest it
// may take, so a factory that asks for more does not compile.
struct ShellContext {
    // The day a day sheet is built for (the viewed day, or the checkup date).
    QString date;
    // Opens and closes the shell's sheets; does nothing where there is no
    // shell to present them.
    SheetRequests sheets = {};
};

// What a screen that shows or changes the viewed day is built from: the
// shell's day store and its reload of the viewed day, for the screens'
// completion callbacks, and the shell's link to the coach's spreadsheet,
// which the day's settings and the sheet's own section read.
struct ShellDayContext : ShellContext {
    DayStateStore& dayState;
    std::function<void()> reloadViewedDay;
    MentorSheetStore* mentorSheet = nullptr;
};

// What a screen of the account is built from besides: the sign-in.
struct ShellAccountContext : ShellDayContext {
    AuthCoordinator& auth;
};

// What the shell's own screens (its day, its chat and drawer, the account
// sheet) are built from besides: the shell's chat store, the app-wide state
// and the shell's one-time tips (none where the shell has no tips).
struct ShellHostContext : ShellAccountContext {
    AppStore& app;
    ChatStreamingStore& chat;
    CoachMarkStore* coachMarks = nullptr;
};

// The one seam through which the screens of the app's areas plug into the
// shell and the root: a factory per sheet (`ShellSheet::account`, ...) and
// per other screen, by its view type (ChatDrawerView, DayBodyView, ...).
// Each area's views library fills its own in a setup function
// (`setupDayScreens`, ...), which the composition root calls in order. A
// sheet is keyed by `shellSheetName()`, another screen by its view's class
// name. `make` gives nullptr for a screen nobody filled; the shell shows a
// placeholder under the screen's name in its place, and never presents a
// sheet nobody filled.
class ShellScreens {
public:
    // A factory may take any of the contexts above: the shell hands it the
    // part of its own that the factory's parameter names.
    using Factory = std::function<QWidget*(const ShellHostContext& context, QWidget* parent)>;

    template <typename Screen>
    static QString name() {
        // Without Q_OBJECT the class name would be its base's.
        static_assert(QtPrivate::HasQ_OBJECT_Macro<Screen>::Value,
                      "a screen type is a Q_OBJECT class");
        return QString::fromLatin1(Screen::staticMetaObject.className());
    }

    // A sheet's screen, built each time the shell presents the sheet.
    void set(ShellSheet sheet, Factory factory) {
        m_factories.insert(shellSheetName(sheet), std::move(factory));
    }
    bool has(ShellSheet sheet) const { return m_factories.contains(shellSheetName(sheet)); }
    QWidget* make(ShellSheet sheet, const ShellHostContext& context, QWidget* parent) const {
        return make(shellSheetName(sheet), context, parent);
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
    QWidget* make(const ShellHostContext& context, QWidget* parent) const {
        return make(name<Screen>(), context, parent);
    }

    // A part of an area that lives with the app's window rather than with a
    // screen; the window hands it its host once, as it takes the services.
    using WindowPart = std::function<void(WindowHost& window)>;
    void addWindowPart(WindowPart part) { m_windowParts.push_back(std::move(part)); }
    const QList<WindowPart>& windowParts() const { return m_windowParts; }

private:
    QWidget* make(const QString& screenName, const ShellHostContext& context,
                  QWidget* parent) const;

    QHash<QString, Factory> m_factories;
    QList<WindowPart> m_windowParts;
};

// The registry as one area's setup sees it: its factories take at most
// `Context`, the widest context the area may use, so that a factory asking
// for more does not compile. A view is a handle on the registry; it converts
// from the registry itself.
template <typename Context>
class ShellScreensFor {
    static_assert(std::is_base_of_v<ShellContext, Context> &&
                      std::is_base_of_v<Context, ShellHostContext>,
                  "an area's context is one of the shell's contexts");

public:
    using Factory = std::function<QWidget*(const Context& context, QWidget* parent)>;

    ShellScreensFor(ShellScreens& screens)
        : m_screens(&screens) {}

    void set(ShellSheet sheet, Factory factory) {
        m_screens->set(sheet, widened(std::move(factory)));
    }
    template <typename Screen>
    void set(Factory factory) {
        m_screens->set<Screen>(widened(std::move(factory)));
    }
    void addWindowPart(ShellScreens::WindowPart part) { m_screens->addWindowPart(std::move(part)); }

    // The whole registry, to build what other areas registered.
    const ShellScreens& registry() const { return *m_screens; }

private:
    static ShellScreens::Factory widened(Factory factory) {
        if (!factory)
            return {};
        return [factory = std::move(factory)](const ShellHostContext& context, QWidget* parent) {
            return factory(context, parent);
        };
    }

    ShellScreens* m_screens;
};
