/*
 * Keeps one table of the sheets and their names, from which both the ordered list and the name
 * lookup are read, so the two cannot disagree.
 */
#include "shell/ShellSheet.h"

#include <utility>

namespace {

// The sheets in presentation order, with their names.
const QList<std::pair<ShellSheet, const char*>>& named() {
    static const QList<std::pair<ShellSheet, const char*>> all = {
        {ShellSheet::account, "AccountSheetView"},
        {ShellSheet::estimate, "EstimateFlowView"},
        {ShellSheet::weight, "WeightQuickLogSheet"},
        {ShellSheet::training, "TrainingPickerSheet"},
        {ShellSheet::targets, "EditTargetsSheet"},
        {ShellSheet::checkup, "CheckupFormSheet"},
        {ShellSheet::myDay, "MyDayEditorSheet"},
        {ShellSheet::daySetup, "DayStructureSetupSheet"},
    };
    return all;
}

} // namespace

const QList<ShellSheet>& shellSheets() {
    static const QList<ShellSheet> all = [] {
        QList<ShellSheet> sheets;
        for (const auto& [sheet, name] : named())
            sheets.append(sheet);
        return sheets;
    }();
    return all;
}

QString shellSheetName(ShellSheet sheet) {
    for (const auto& [each, name] : named()) {
        if (each == sheet)
            return QString::fromLatin1(name);
    }
    // Reached for a value with no row in the table. A new ShellSheet needs a row there, or its
    // name is empty and shellSheets() leaves it out.
    return {};
}
