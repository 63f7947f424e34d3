#pragma once

class ChatScreens;
class Clock;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;

// The chat area's screen in the shell: the chat column.
struct ChatShellServices {
    ChatScreens* chat = nullptr;
    const Clock* clock = nullptr;
};

void setupChatScreens(ShellScreensFor<ShellHostContext> screens, const ChatShellServices& services);
