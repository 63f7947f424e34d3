/*
 * Turns a screen's requests for sheets into writes to the app state. Each write goes through
 * flags(), which gives null once the owning object is gone, so a late request has no effect.
 */
#include "shell/SheetRequests.h"

void SheetRequests::open(ShellSheet sheet) const {
    if (SheetFlags* state = flags())
        state->setSheetOpen(sheet, true);
}

void SheetRequests::close(ShellSheet sheet) const {
    if (SheetFlags* state = flags())
        state->setSheetOpen(sheet, false);
}

void SheetRequests::openCheckupForm(const std::optional<QString>& slotKey,
                                    const std::optional<QString>& slotName,
                                    const QString& date) const {
    SheetFlags* state = flags();
    if (!state)
        return;
    state->setCheckupContext(slotKey, slotName, date);
    open(ShellSheet::checkup);
}

// When both are the same sheet, its flag goes false and then true, so it ends up set.
void SheetRequests::replace(ShellSheet from, ShellSheet to) const {
    close(from);
    open(to);
}

void SheetRequests::clearCheckupContext() const {
    if (SheetFlags* state = flags())
        state->setCheckupContext(std::nullopt, std::nullopt, QString());
}
