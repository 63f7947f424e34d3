#pragma once

#include "platform/AppStateProvider.h"
#include "shell/ShellScreens.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class AppStore;
class AuthCoordinator;
class ChatStreamingStore;
class CoachMarkStore;
class DelayScheduler;
class DayStateStore;
class MentorSheetStore;
class HealthWeightSyncStore;

// What the chat shell does while it is on screen, apart from drawing: keeps
// the viewed day and its chat loaded, reloads the day when a tool call
// changed it (or revalidates another day in the background), marks the chat
// panel unread when a turn ends unseen, hands a rejected token to sign-out,
// and reconciles an interrupted turn when the app becomes active. The stores
// are the shell's own set, passed by reference. GUI thread only.
class ChatShellModel : public QObject {
    Q_OBJECT

public:
    ChatShellModel(AuthCoordinator& auth, AppStore& app, ChatStreamingStore& chat,
                   DayStateStore& dayState, QObject* parent = nullptr);
    ~ChatShellModel() override;

    AuthCoordinator& auth() const { return *m_auth; }
    AppStore& app() const { return *m_app; }
    ChatStreamingStore& chat() const { return *m_chat; }
    DayStateStore& dayState() const { return *m_dayState; }
    // The shell's link to the coach's spreadsheet (none in a bare shell).
    MentorSheetStore* mentorSheet() const { return m_mentorSheet; }
    void setMentorSheet(MentorSheetStore* store) { m_mentorSheet = store; }
    CoachMarkStore* coachMarks() const { return m_coachMarks; }

    // The shell's one-time tips: after the first logged meal (an
    // "addMealEntries" that left the day's plan with entries, checked a
    // quarter second after the day reload) the day-plan tip shows.
    // `scheduler` runs that wait; a timer when none.
    void setCoachMarks(CoachMarkStore* coachMarks, DelayScheduler* scheduler = nullptr);
    static constexpr qint64 firstLogCheckDelayMs = 250;

    // The shell came on screen: installs the store callbacks, loads the
    // viewed day and its chat, and starts following the app state.
    void appear();

    // The weight sync with the health store: when it is on, its import runs
    // as the shell appears and whenever the app becomes active, and each
    // finished import reloads the viewed day. Set before appear().
    void setHealthSync(HealthWeightSyncStore* sync) { m_healthSync = sync; }

    bool splitActive() const { return m_splitActive; }
    void setSplitActive(bool active);

    // The tool names whose completion makes the viewed day stale: the loaded
    // day's list, or the built-in set when no day or no list is loaded.
    QSet<QString> refreshSet() const;

    // A tool of the chat's finished: a logged meal may be the user's first.
    void handleToolCompleted(const QString& toolName);
    void handleScenePhaseChange(ApplicationState phase);

    // What the shell's screens and sheets are built from: the widest
    // context, for `date`, with the shell's one-time tips where the screen
    // shows them (none for a sheet).
    ShellHostContext context(const QString& date, CoachMarkStore* tips);

    // Loads the viewed day (cache first, then the backend).
    void reloadViewedDay();

    // What the day sheets are built from and call back.
    // The checkup form's day: its own date when one is set, else the viewed day.
    QString checkupDate() const;
    // The checkup sheet closed: the next one starts without a slot or date.
    void checkupDismissed();
    // The viewed day is loaded and its plan has at least one entry.
    bool hasPlan() const;
    // The day editor hands over to the day setup sheet.
    void setupFromPlan();

private:
    void chatSheetOpenChanged();
    void inFlightChanged();
    void viewedDayChanged();
    void checkFirstLog();
    void importHealthWeights();

    // The shell's stores outlive its model.
    AuthCoordinator* m_auth;
    AppStore* m_app;
    ChatStreamingStore* m_chat;
    DayStateStore* m_dayState;
    MentorSheetStore* m_mentorSheet = nullptr;
    HealthWeightSyncStore* m_healthSync = nullptr;
    bool m_splitActive = false;
    bool m_appeared = false;
    bool m_lastInFlight = false;
    CoachMarkStore* m_coachMarks = nullptr;
    DelayScheduler* m_scheduler = nullptr;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
};
