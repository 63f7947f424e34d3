#pragma once

class SheetScreens;
struct ShellContext;
class ShellScreens;

// The coach spreadsheet's screens in the shell: the account sheet's settings
// section over the shell's link store (none where the shell has no store).
void setupSheetScreens(ShellScreens& screens, SheetScreens& sheets);

// Whether the shell's coach spreadsheet is connected to a file.
bool coachSheetLinked(const ShellContext& context);
