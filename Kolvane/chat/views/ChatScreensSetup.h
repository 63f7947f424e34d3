#pragma once

#include <functional>

class ChatScreenHost;
class ChatScreens;
class Clock;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;

// The chat area's screen in the shell: the chat column.
struct ChatShellServices {
    ChatScreens* chat = nullptr;
    const Clock* clock = nullptr;
    // Builds the host of the chat column over the shell's state; the column
    // keeps it as its child.
    std::function<ChatScreenHost*(const ShellHostContext& context)> makeHost;
};

void setupChatScreens(ShellScreensFor<ShellHostContext> screens, const ChatShellServices& services);
