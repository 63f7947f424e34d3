#pragma once

class AlternateAppIcons;
class ChatHistoryStore;
class Clock;
class RestMutationSignal;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;
class UserDefaults;

// The shell's own drawer beside the chat: the day history, the account's
// line and the app's settings.
struct DrawerShellServices {
    ChatHistoryStore* history = nullptr;
    RestMutationSignal* mutations = nullptr;
    UserDefaults* defaults = nullptr;
    const Clock* clock = nullptr;
    AlternateAppIcons* icons = nullptr;
};

void setupDrawerScreens(ShellScreensFor<ShellHostContext> screens,
                        const DrawerShellServices& services);
