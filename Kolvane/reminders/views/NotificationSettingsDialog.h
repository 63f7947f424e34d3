#pragma once

#include <QDialog>

class RemindersSectionModel;
class ToggleSwitch;

// The app's own notification settings, where the desktop has none: one
// switch that records whether Kolvane may show notifications. The reminders
// section reads the answer again when the dialog closes.
class NotificationSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit NotificationSettingsDialog(RemindersSectionModel& model, QWidget* parent = nullptr);

    ToggleSwitch* allowSwitch() const { return m_allow; }

private:
    ToggleSwitch* m_allow = nullptr;
};
