#pragma once

class ReminderScreens;
template <typename Context>
class ShellScreensFor;
struct ShellContext;

// The reminders area's screens in the shell: the account sheet's reminders
// section.
void setupReminderScreens(ShellScreensFor<ShellContext> screens, ReminderScreens& reminders);
