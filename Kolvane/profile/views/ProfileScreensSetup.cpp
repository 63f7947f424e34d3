/*
 * Registers factories that build the profile area's screens on demand. Each factory asks
 * ProfileScreens for a new model, hands it to the view and gives the view the shell's parent. The
 * factories keep a plain pointer to `profile`, so it must outlive every call the shell makes to
 * them.
 */
#include "profile/views/ProfileScreensSetup.h"

#include "profile/EditProfileModel.h"
#include "profile/EditTargetsModel.h"
#include "profile/MemoriesModel.h"
#include "profile/ProfileScreens.h"
#include "profile/views/EditProfileView.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/MemoriesView.h"
#include "shell/ShellScreens.h"

void setupProfileScreens(ShellScreensFor<ShellAccountContext> screens, ProfileScreens& profile) {
    // Capturing this pointer by value lets the factories outlast this function's parameters
    // without copying the ProfileScreens object.
    ProfileScreens* models = &profile;
    screens.set(ShellSheet::targets,
                [models](const ShellDayContext& context, QWidget* parent) -> QWidget* {
                    return new EditTargetsSheet(models->editTargets(&context.dayState, context.date,
                                                                    context.reloadViewedDay),
                                                parent);
                });
    screens.set<EditProfileView>([models](const ShellAccountContext& context,
                                          QWidget* parent) -> QWidget* {
        return new EditProfileView(models->editProfile(&context.auth, &context.dayState), parent);
    });
    screens.set<MemoriesView>([models](const ShellContext&, QWidget* parent) -> QWidget* {
        return new MemoriesView(models->memories(), parent);
    });
}
