#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class AppStore;

// The sheets the signed-in shell presents, each opened by its flag in the app
// state.
enum class ShellSheet {
    account,
    estimate,
    weight,
    training,
    targets,
    checkup,
    myDay,
    daySetup
};

// A sheet's flag in the app state: its getter, setter and change signal.
struct ShellSheetFlag {
    ShellSheet sheet;
    bool (AppStore::*isOpen)() const;
    void (AppStore::*setOpen)(bool);
    void (AppStore::*openChanged)();
};

// Every sheet's flag, in presentation order: the account sheet, the estimate
// flow, weight, training, targets, checkup, my day, day setup.
const QList<ShellSheetFlag>& shellSheetFlags();
const ShellSheetFlag& shellSheetFlag(ShellSheet sheet);

// How a screen asks for a sheet: it writes the sheet's flag (and the checkup
// form's slot and day) for the shell's presenter, which opens and closes the
// sheet from it. Screens never set the flags themselves. A cheap value over
// the app state; it does nothing once the state is gone. GUI thread only.
class SheetRequests {
public:
    explicit SheetRequests(AppStore* app);

    void open(ShellSheet sheet) const;
    void close(ShellSheet sheet) const;
    // The form reads its slot and day when it opens: they are set first.
    void openCheckupForm(const std::optional<QString>& slotKey,
                         const std::optional<QString>& slotName, const QString& date) const;
    // Closes `from` and opens `to` in its place.
    void replace(ShellSheet from, ShellSheet to) const;
    // The checkup form is gone: its slot and day go with it.
    void clearCheckupContext() const;

private:
    QPointer<AppStore> m_app;
};
