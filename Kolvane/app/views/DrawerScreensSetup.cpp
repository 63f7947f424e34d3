/*
 * Registers how the shell's drawer is built: the factory joins the stores in the host's context
 * with the services given at registration.
 */
#include "app/views/DrawerScreensSetup.h"

#include "app/state/ChatDrawerModel.h"
#include "app/views/ChatDrawerView.h"
#include "shell/ShellScreens.h"

void setupDrawerScreens(ShellScreensFor<ShellHostContext> screens,
                        const DrawerShellServices& services) {
    // The capture copies only pointers: the caller's struct may go, but the objects must outlive
    // the factory's use.
    screens.set<ChatDrawerView>(
        [services](const ShellHostContext& context, QWidget* parent) -> QWidget* {
            // Filled by position, so the order must follow the fields of Stores.
            ChatDrawerModel::Stores stores{&context.app,      &context.chat,    &context.auth,
                                           &context.dayState, services.history, services.mutations,
                                           services.defaults, services.clock,   services.icons};
            return new ChatDrawerView(std::make_unique<ChatDrawerModel>(stores), parent);
        });
}
