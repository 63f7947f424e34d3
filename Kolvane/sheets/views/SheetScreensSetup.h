#pragma once

class SheetScreens;
template <typename Context>
class ShellScreensFor;
struct ShellDayContext;

// The coach spreadsheet's screens in the shell: the account sheet's settings
// section over the shell's link store (none where the shell has no store).
void setupSheetScreens(ShellScreensFor<ShellDayContext> screens, SheetScreens& sheets);

// Whether the shell's coach spreadsheet is connected to a file.
bool coachSheetLinked(const ShellDayContext& context);
