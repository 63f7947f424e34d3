#pragma once

class AlternateAppIcons;
class ChatHistoryStore;
class ChatScreens;
class Clock;
class RestMutationSignal;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;
class UserDefaults;

// The chat area's screens in the shell: the day drawer and the chat column.
struct ChatShellServices {
    ChatScreens* chat = nullptr;
    ChatHistoryStore* history = nullptr;
    RestMutationSignal* mutations = nullptr;
    UserDefaults* defaults = nullptr;
    const Clock* clock = nullptr;
    AlternateAppIcons* icons = nullptr;
};

void setupChatScreens(ShellScreensFor<ShellHostContext> screens, const ChatShellServices& services);
