/*
 * Builds the settings sheet and ties its one switch to the reminders model. The switch is filled
 * from the model once, at construction, and afterwards each flip goes straight back to the model.
 * "Done" therefore saves nothing: it only emits closeRequested(), and whoever shows the widget has
 * to close it.
 */
#include "reminders/views/NotificationSettingsDialog.h"

#include "reminders/RemindersSectionModel.h"
#include "ui/KeyboardPolicy.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NotificationSettingsDialog::NotificationSettingsDialog(RemindersSectionModel& model,
                                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("NotificationSettingsDialog"));
    setWindowTitle(tr("Notifications"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* row = new QHBoxLayout;
    const QString text = tr("Allow notifications");
    auto* label = new PulseLabel(text);
    label->setFont(PulseFont::regular14());
    label->setColor(PulseColor::PulseInk);
    m_allow = new ToggleSwitch(PulseColor::PulseBlue);
    m_allow->setAccessibleName(text);
    // Set before the toggled connection below exists, so showing the stored answer doesn't write
    // it back.
    m_allow->setChecked(model.notificationsAllowed());
    label->setBuddy(m_allow);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_allow);
    // The label and switch were made without a parent; adding the row to the installed layout
    // gives them to this widget.
    column->addLayout(row);

    auto* note =
        new PulseLabel(tr("Kolvane shows reminders as desktop notifications while it is running."));
    note->setWordWrap(true);
    note->setColor(PulseColor::PulseInkMute);
    column->addWidget(note);

    auto* done = new ModalPrimaryButton(tr("Done"));
    done->setObjectName(QStringLiteral("notificationSettingsDone"));
    connect(done, &QAbstractButton::clicked, this, &NotificationSettingsDialog::closeRequested);
    column->addSpacing(4);
    column->addWidget(done);
    m_done = done;
    KeyboardPolicy::setPrimaryAction(this, done);

    // With the model as context, the connection ends when either side is destroyed, so the
    // captured reference can't be used after the model is gone.
    connect(m_allow, &QAbstractButton::toggled, &model,
            [&model](bool allowed) { model.setNotificationsAllowed(allowed); });
}
