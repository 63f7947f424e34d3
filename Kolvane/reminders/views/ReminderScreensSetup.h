#pragma once

class ReminderScreens;
class ShellScreens;

// The reminders area's screens in the shell: the account sheet's reminders
// section.
void setupReminderScreens(ShellScreens& screens, ReminderScreens& reminders);
