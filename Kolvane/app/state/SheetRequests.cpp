/*
 * Turns a request for a sheet into a write to AppStore: the ShellSheet value is looked up in a
 * static table of member pointers and the setter found there is called with true or false. For the
 * checkup form, the slot and date are written before the flag, and a separate call clears them
 * later. AppStore is held through a QPointer, which is tested before it is used.
 */
#include "app/state/SheetRequests.h"

#include "app/state/AppStore.h"

const QList<ShellSheetFlag>& shellSheetFlags() {
    static const QList<ShellSheetFlag> all = {
        {ShellSheet::account, &AppStore::accountSheetOpen, &AppStore::setAccountSheetOpen,
         &AppStore::accountSheetOpenChanged},
        {ShellSheet::estimate, &AppStore::estimateSheetOpen, &AppStore::setEstimateSheetOpen,
         &AppStore::estimateSheetOpenChanged},
        {ShellSheet::weight, &AppStore::weightSheetOpen, &AppStore::setWeightSheetOpen,
         &AppStore::weightSheetOpenChanged},
        {ShellSheet::training, &AppStore::trainingSheetOpen, &AppStore::setTrainingSheetOpen,
         &AppStore::trainingSheetOpenChanged},
        {ShellSheet::targets, &AppStore::targetsSheetOpen, &AppStore::setTargetsSheetOpen,
         &AppStore::targetsSheetOpenChanged},
        {ShellSheet::checkup, &AppStore::checkupSheetOpen, &AppStore::setCheckupSheetOpen,
         &AppStore::checkupSheetOpenChanged},
        {ShellSheet::myDay, &AppStore::myDaySheetOpen, &AppStore::setMyDaySheetOpen,
         &AppStore::myDaySheetOpenChanged},
        {ShellSheet::daySetup, &AppStore::daySetupSheetOpen, &AppStore::setDaySetupSheetOpen,
         &AppStore::daySetupSheetOpenChanged},
    };
    return all;
}

// A linear search over the table. A new ShellSheet value needs a row there, because a value
// without one falls through to the first row, account.
const ShellSheetFlag& shellSheetFlag(ShellSheet sheet) {
    for (const ShellSheetFlag& flag : shellSheetFlags()) {
        if (flag.sheet == sheet)
            return flag;
    }
    return shellSheetFlags().front();
}

SheetRequests::SheetRequests(AppStore* app)
    : m_app(app) {}

void SheetRequests::open(ShellSheet sheet) const {
    if (m_app)
        (m_app->*shellSheetFlag(sheet).setOpen)(true);
}

void SheetRequests::close(ShellSheet sheet) const {
    if (m_app)
        (m_app->*shellSheetFlag(sheet).setOpen)(false);
}

void SheetRequests::openCheckupForm(const std::optional<QString>& slotKey,
                                    const std::optional<QString>& slotName,
                                    const QString& date) const {
    if (!m_app)
        return;
    m_app->setCheckupSlotKey(slotKey);
    m_app->setCheckupSlotName(slotName);
    m_app->setCheckupFormDate(date);
    open(ShellSheet::checkup);
}

// Two separate setter calls, the old flag first: going from weight to training, the weight flag is
// false before the training flag turns true.
void SheetRequests::replace(ShellSheet from, ShellSheet to) const {
    close(from);
    open(to);
}

void SheetRequests::clearCheckupContext() const {
    if (!m_app)
        return;
    // Key and name have an explicit "none"; the date is a plain QString, so a null string stands
    // for no date.
    m_app->setCheckupSlotKey(std::nullopt);
    m_app->setCheckupSlotName(std::nullopt);
    m_app->setCheckupFormDate(QString());
}
