#include "reminders/views/NotificationSettingsDialog.h"

#include "reminders/RemindersSectionModel.h"
#include "ui/DialogLook.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/ToggleSwitch.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

NotificationSettingsDialog::NotificationSettingsDialog(RemindersSectionModel& model,
                                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("NotificationSettingsDialog"));
    setWindowTitle(tr("Notifications"));
    setWindowModality(Qt::WindowModal);
    // The app's own dialog look, not the platform's stock buttons.
    setProperty(DialogLook::optInProperty, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(12);

    auto* row = new QHBoxLayout;
    const QString text = tr("Allow notifications");
    auto* label = new PulseLabel(text);
    label->setFont(PulseFont::regular14());
    label->setColor(PulseColor::PulseInk);
    m_allow = new ToggleSwitch(PulseColor::PulseBlue);
    m_allow->setAccessibleName(text);
    m_allow->setChecked(model.notificationsAllowed());
    label->setBuddy(m_allow);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_allow);
    column->addLayout(row);

    auto* note =
        new PulseLabel(tr("Kolvane shows reminders as desktop notifications while it is running."));
    note->setWordWrap(true);
    note->setColor(PulseColor::PulseInkMute);
    column->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Done"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    column->addWidget(buttons);

    connect(m_allow, &QAbstractButton::toggled, &model,
            [&model](bool allowed) { model.setNotificationsAllowed(allowed); });
}
