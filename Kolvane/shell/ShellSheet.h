#pragma once

#include <QList>
#include <QString>

// The sheets the signed-in shell presents, each opened by its flag in the
// app state. A sheet is named by its value everywhere: the request that
// opens it, its flag, its screen in `ShellScreens` and its panel in the
// shell's presenter.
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

// Every sheet, in presentation order: the account sheet, the estimate flow,
// weight, training, targets, checkup, my day, day setup.
const QList<ShellSheet>& shellSheets();

// The sheet's name in text: its screen's key in `ShellScreens`, the object
// name of a view that has none, and, with "Sheet" after it, its panel's.
QString shellSheetName(ShellSheet sheet);
