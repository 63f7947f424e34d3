#pragma once

#include "reminders/RemindersSectionModel.h"
#include "reminders/views/NotificationSettingsDialog.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <map>

class PulseLabel;
class QStackedWidget;
class QTimeEdit;
class ToggleSwitch;

// A whole-row button of the section: an icon, a text and a chevron.
class ReminderPermissionRow : public QAbstractButton {
    Q_OBJECT

public:
    ReminderPermissionRow(QString symbolPath, ThemedColor symbolColor, const QString& text,
                          QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolPath;
    ThemedColor m_symbolColor;
};

// The account sheet's "REMINDERS" block: the reminder rows (a switch and a
// time picker each) while the app may notify, otherwise the row that asks for
// permission or the one that opens the app's notification settings. It
// follows its model and hands every action to it. The sheet's section frame
// gives it its padding.
class RemindersSection : public QWidget {
    Q_OBJECT

public:
    explicit RemindersSection(RemindersSectionModel& model, QWidget* parent = nullptr);

    RemindersSectionModel& model() const { return m_model; }

    // For tests: what is on screen.
    QAbstractButton* allowRow() const { return m_allowRow; }
    QAbstractButton* offRow() const { return m_offRow; }
    QWidget* noServiceRow() const { return m_noServiceRow; }
    // Under the reminders while notifications are allowed: where they are
    // turned off again.
    QAbstractButton* settingsRow() const { return m_settingsRow; }
    ToggleSwitch* toggle(ReminderID reminder) const;
    QTimeEdit* picker(ReminderID reminder) const;
    // The notification settings while they are open, and the sheet they
    // show in.
    NotificationSettingsDialog* settingsDialog() const { return m_settingsDialog; }
    QDialog* settingsSheet() const { return m_settingsSheet; }

private:
    struct RowWidgets {
        ToggleSwitch* toggle = nullptr;
        QTimeEdit* picker = nullptr;
    };

    void refresh();
    void openSettings();

    RemindersSectionModel& m_model;
    QStackedWidget* m_content = nullptr;
    QAbstractButton* m_allowRow = nullptr;
    QAbstractButton* m_offRow = nullptr;
    QWidget* m_noServiceRow = nullptr;
    QAbstractButton* m_settingsRow = nullptr;
    QWidget* m_rows = nullptr;
    std::map<ReminderID, RowWidgets> m_rowWidgets;
    QPointer<NotificationSettingsDialog> m_settingsDialog;
    QPointer<QDialog> m_settingsSheet;
};
