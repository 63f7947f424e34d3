#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AlternateAppIcons;
class AppStore;
class AuthCoordinator;
class ChatHistoryStore;
class ChatStreamingStore;
class Clock;
class DayStateStore;
class DrawerHistoryModel;
class GenderSelectModel;
class RestMutationSignal;
class SheetSyncLineModel;
class UserDefaults;

// The drawer's state and actions, without widgets: when the day history
// reloads, the account initials, the build text, the theme cycle, the streak
// count, and the actions that take the user to another day or screen (each
// closes the drawer).
class ChatDrawerModel : public QObject {
    Q_OBJECT

public:
    struct Stores {
        AppStore* app = nullptr;
        ChatStreamingStore* chat = nullptr;
        AuthCoordinator* auth = nullptr;
        DayStateStore* dayState = nullptr;
        ChatHistoryStore* history = nullptr;
        RestMutationSignal* mutations = nullptr;
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
        // The platform's alternate icons; none: unsupported (the badge never shows).
        AlternateAppIcons* icons = nullptr;
    };

    static inline const QString themePreferenceKey = QStringLiteral("themePreference");
    static inline const QString iconDismissedKey =
        QStringLiteral("iconSuggestionDismissedForGender");

    explicit ChatDrawerModel(Stores stores, QObject* parent = nullptr);

    const Stores& stores() const { return m_stores; }
    // The day history, one row per day.
    DrawerHistoryModel& history() const { return *m_history; }
    // The footer's line on the coach's spreadsheet sync.
    SheetSyncLineModel& sheetSync() const { return *m_sheetSync; }

    // The drawer came on screen: the history reloads.
    void appeared();

    static QString accountInitials(const std::optional<QString>& name,
                                   const std::optional<QString>& email);
    QString accountInitials() const;
    // "build 1.4 (57)"; "0.0" and "?" stand in for missing parts.
    static QString versionFooterText(const QString& shortVersion, const QString& build);
    QString versionFooterText() const;

    // "device" -> "light" -> "dark" -> "device"; any other value -> "light".
    static QString nextTheme(const QString& preference);
    QString themePreference() const;
    void cycleTheme();

    qint64 streakCount() const;
    bool showsBodyGauge() const;
    // What the body gauge draws while it shows: the shown day's eaten and
    // target kilocalories (0 when missing) and whether its figure is female.
    struct GaugeFigures {
        qint64 eaten = 0;
        qint64 target = 0;
        bool femaleFigure = false;
    };
    GaugeFigures gaugeFigures() const;
    // The first day a plan ahead may pick: tomorrow in local time.
    QDate planAheadFirstDay() const;
    // The body gauge's title: the shown day named against the clock's today
    // ("TODAY", "YESTERDAY", "TOMORROW" or the short date); the short date
    // when there is no clock.
    QString gaugeTitle() const;

    // The body-gauge card's app-icon offer. The female gender wants the
    // alternate icon, a male or missing one the primary icon; the offer shows
    // where the icon disagrees and the user has not declined it for this
    // gender key ("female", "male" or "none").
    static bool iconOfferVisible(bool supported, bool femaleIconActive,
                                 std::optional<bool> dayIsFemale,
                                 const QString& dismissedForGender);
    bool iconOfferVisible() const;
    // The drawer came on screen or the gender sheet closed.
    void refreshIconState();
    // The gender sheet's model: a saved gender comes back with the viewed day.
    std::unique_ptr<GenderSelectModel> makeGenderSelectModel() const;
    void acceptIconOffer();  // "Yes"
    void declineIconOffer(); // "No"
    bool femaleIconActive() const { return m_femaleIconActive; }

    struct RowFlags {
        bool isCurrent = false;
        bool isStreaming = false;
        bool isUnread = false;
        bool operator==(const RowFlags&) const = default;
    };
    RowFlags flagsFor(const QString& day) const;

    void selectHistoryDay(QString day);
    void confirmPlanAhead(QString day);
    void openWeekView();
    void openAccount();
    void closeDrawer();

signals:
    // Something the drawer shows beside the history rows changed (the day,
    // the account, the theme, the streak, the body gauge); the rows have
    // their own signals.
    void changed();
    // The user picked the next theme; the app's appearance follows it.
    void themeChosen(const QString& preference);

private:
    void turnEnded();

    Stores m_stores;
    DrawerHistoryModel* m_history = nullptr;
    SheetSyncLineModel* m_sheetSync = nullptr;
    std::optional<bool> dayIsFemale() const;

    bool m_wasInFlight = false;
    bool m_iconSwitchSupported = false;
    bool m_femaleIconActive = false;
};
