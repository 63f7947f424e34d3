#pragma once

#include "shell/SheetRequests.h"
#include "shell/ShellSheet.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The app-wide presentation state that more than one screen must see: the day
// the shell shows, which sheets and panels are open, the checkup form's
// context, the chat sheet's state and a one-shot composer text. Nothing of it
// is persisted. Every setter stores an equal value silently and emits the
// change signal of that one property only when the value differs. A sheet's
// flag also tells its change through `sheetOpenChanged`, which is how the
// shell's presenter hears every sheet, named here or not.
// GUI thread only.
class AppStore : public QObject, public SheetFlags {
    Q_OBJECT

public:
    // What the chat does when it is next shown as a sheet.
    enum class ChatSummonIntent {
        camera,
        voice
    };

    // `today` is the day key the viewed day starts at.
    explicit AppStore(QString today, QObject* parent = nullptr);

    // Day keys ("yyyy-MM-dd", local time, read afresh at each call).
    static QString localDateString(const QDateTime& instant);
    static QString localDateString(int offsetDays, const QDateTime& now);
    static QString yesterdayDateString(const QDateTime& now);
    static QString tomorrowDateString(const QDateTime& now);

    const QString& currentDate() const { return m_currentDate; }
    bool drawerOpen() const { return m_drawerOpen; }
    bool accountSheetOpen() const { return isSheetOpen(ShellSheet::account); }
    bool estimateSheetOpen() const { return isSheetOpen(ShellSheet::estimate); }
    bool weightSheetOpen() const { return isSheetOpen(ShellSheet::weight); }
    bool trainingSheetOpen() const { return isSheetOpen(ShellSheet::training); }
    bool targetsSheetOpen() const { return isSheetOpen(ShellSheet::targets); }
    bool checkupSheetOpen() const { return isSheetOpen(ShellSheet::checkup); }
    const std::optional<QString>& checkupSlotKey() const { return m_checkupSlotKey; }
    const std::optional<QString>& checkupSlotName() const { return m_checkupSlotName; }
    const QString& checkupFormDate() const { return m_checkupFormDate; }
    bool weekViewOpen() const { return m_weekViewOpen; }
    bool myDaySheetOpen() const { return isSheetOpen(ShellSheet::myDay); }
    bool daySetupSheetOpen() const { return isSheetOpen(ShellSheet::daySetup); }
    bool chatSheetOpen() const { return m_chatSheetOpen; }
    bool chatSheetUnread() const { return m_chatSheetUnread; }
    const std::optional<ChatSummonIntent>& chatSheetIntent() const { return m_chatSheetIntent; }
    const QSet<QString>& draftedShas() const { return m_draftedShas; }
    qint64 streakDay() const { return m_streakDay; }
    const std::optional<QString>& composerDraft() const { return m_composerDraft; }

    bool isSheetOpen(ShellSheet sheet) const override { return m_openSheets.contains(sheet); }
    void setSheetOpen(ShellSheet sheet, bool open) override;
    void setCheckupContext(const std::optional<QString>& slotKey,
                           const std::optional<QString>& slotName, const QString& date) override;

    void setCurrentDate(const QString& value);
    void setDrawerOpen(bool value);
    void setAccountSheetOpen(bool value);
    void setEstimateSheetOpen(bool value);
    void setWeightSheetOpen(bool value);
    void setTrainingSheetOpen(bool value);
    void setTargetsSheetOpen(bool value);
    void setCheckupSheetOpen(bool value);
    void setCheckupSlotKey(const std::optional<QString>& value);
    void setCheckupSlotName(const std::optional<QString>& value);
    void setCheckupFormDate(const QString& value);
    void setWeekViewOpen(bool value);
    void setMyDaySheetOpen(bool value);
    void setChatSheetOpen(bool value);
    void setChatSheetUnread(bool value);
    void setChatSheetIntent(const std::optional<ChatSummonIntent>& value);
    void setDraftedShas(const QSet<QString>& value);
    void setStreakDay(qint64 value);
    void setComposerDraft(const std::optional<QString>& value);

signals:
    void sheetOpenChanged(ShellSheet sheet);
    void currentDateChanged();
    void drawerOpenChanged();
    void accountSheetOpenChanged();
    void estimateSheetOpenChanged();
    void weightSheetOpenChanged();
    void trainingSheetOpenChanged();
    void targetsSheetOpenChanged();
    void checkupSheetOpenChanged();
    void checkupSlotKeyChanged();
    void checkupSlotNameChanged();
    void checkupFormDateChanged();
    void weekViewOpenChanged();
    void myDaySheetOpenChanged();
    void daySetupSheetOpenChanged();
    void chatSheetOpenChanged();
    void chatSheetUnreadChanged();
    void chatSheetIntentChanged();
    void draftedShasChanged();
    void streakDayChanged();
    void composerDraftChanged();

private:
    QString m_currentDate;
    bool m_drawerOpen = false;
    QList<ShellSheet> m_openSheets;
    std::optional<QString> m_checkupSlotKey;
    std::optional<QString> m_checkupSlotName;
    QString m_checkupFormDate;
    bool m_weekViewOpen = false;
    bool m_chatSheetOpen = false;
    bool m_chatSheetUnread = false;
    std::optional<ChatSummonIntent> m_chatSheetIntent;
    QSet<QString> m_draftedShas;
    qint64 m_streakDay = 0;
    std::optional<QString> m_composerDraft;
};
