#pragma once

#include <QWidget>

class QAbstractButton;
class RemindersSectionModel;
class ToggleSwitch;

// The app's own notification settings, where the desktop has none: one
// switch that records whether Kolvane may show notifications. It shows as a
// sheet inside the window; "Done" closes it, and the reminders section reads
// the answer again when it closes.
class NotificationSettingsDialog : public QWidget {
    Q_OBJECT

public:
    explicit NotificationSettingsDialog(RemindersSectionModel& model, QWidget* parent = nullptr);

    ToggleSwitch* allowSwitch() const { return m_allow; }
    QAbstractButton* doneButton() const { return m_done; }

signals:
    void closeRequested();

private:
    ToggleSwitch* m_allow = nullptr;
    QAbstractButton* m_done = nullptr;
};
