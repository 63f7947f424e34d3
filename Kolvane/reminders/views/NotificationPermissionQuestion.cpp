/*
 * Asks the user in a message sheet whether the app may send notifications, and gives the answer
 * once the sheet has finished.
 */
#include "reminders/views/NotificationPermissionQuestion.h"

#include "ui/MessageSheet.h"

#include <QApplication>
#include <QPointer>
#include <qcoro/qcorosignal.h>

QCoro::Task<bool> NotificationPermissionQuestion::ask() {
    // Over the sheet the user asked from (the focus is in it), or else over
    // the window's content.
    QWidget* presenter = QApplication::focusWidget();
    // A focus widget outside the active window is passed over; with no active window the presenter
    // is null.
    if (!presenter || presenter->window() != QApplication::activeWindow())
        presenter = QApplication::activeWindow();
    QPointer<MessageSheet> alert = new MessageSheet(
        QObject::tr("Allow Kolvane to send notifications?"),
        QObject::tr("Reminders and finished replies show as desktop notifications."),
        {{QObject::tr("Don't Allow"), MessageSheet::Role::cancel},
         {QObject::tr("Allow"), MessageSheet::Role::primary}});
    alert->setObjectName(QStringLiteral("NotificationPermissionQuestion"));
    MessageSheet::present(alert, presenter, QStringLiteral("NotificationPermissionQuestionSheet"));
    const int answer = co_await qCoro(alert.data(), &MessageSheet::finished);
    // Only the result 1 means yes; any other way of finishing counts as a refusal.
    co_return answer == 1;
}
