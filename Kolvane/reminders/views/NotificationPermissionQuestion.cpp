#include "reminders/views/NotificationPermissionQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

QCoro::Task<bool> NotificationPermissionQuestion::ask() {
    QWidget* window = QApplication::activeWindow();
    QPointer<QMessageBox> box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("NotificationPermissionQuestion"));
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QObject::tr("Notifications"));
    box->setText(QObject::tr("Allow Kolvane to send notifications?"));
    box->setInformativeText(
        QObject::tr("Reminders and finished replies show as desktop notifications."));
    QPushButton* allow = box->addButton(QObject::tr("Allow"), QMessageBox::AcceptRole);
    box->addButton(QObject::tr("Don't Allow"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!box)
        co_return false;
    const bool allowed = box->clickedButton() == allow;
    box->deleteLater();
    co_return allowed;
}
