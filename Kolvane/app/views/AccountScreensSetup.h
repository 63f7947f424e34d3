#pragma once

class APIClient;
class Clock;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;
class URLOpener;
class UserDefaults;

// The app's own sheet in the shell: the account sheet, whose rows and pages
// are the screens the other areas registered (profile, weight, scales,
// reminders, the coach spreadsheet); a screen nobody registered leaves its row
// out. Call it after the areas' setups.
struct AccountShellServices {
    APIClient* api = nullptr;
    UserDefaults* defaults = nullptr;
    URLOpener* opener = nullptr;
    const Clock* clock = nullptr;
};

void setupAccountScreens(ShellScreensFor<ShellHostContext> screens,
                         const AccountShellServices& services);
