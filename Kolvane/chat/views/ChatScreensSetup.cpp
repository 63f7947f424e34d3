#include "chat/views/ChatScreensSetup.h"

#include "chat/ChatScreenHost.h"
#include "chat/ChatScreens.h"
#include "chat/views/ChatSheetView.h"
#include "chat/views/ChatView.h"
#include "shell/ShellScreens.h"

void setupChatScreens(ShellScreensFor<ShellHostContext> screens,
                      const ChatShellServices& services) {
    screens.set<ChatSheetView>(
        [services](const ShellHostContext& context, QWidget* parent) -> QWidget* {
            ChatScreenHost* host = services.makeHost(context);
            const ChatScreens::Stores stores{&context.chat, host, &context.dayState};
            auto* view = new ChatView(services.chat->makeScreenModel(stores));
            // The desktop shell shows the chat in its own column.
            auto* sheet = new ChatSheetView(
                std::make_unique<ChatSheetModel>(&context.chat, host, *services.clock), view,
                /*embeddedInColumn=*/true, parent);
            // The screen and the sheet share the host; it lives as long as the sheet.
            host->setParent(sheet);
            return sheet;
        });
}
