/*
 * Registers a factory for the account sheet that gathers the model's collaborators, its hooks into
 * the app and the builders for the rows and pages hosted in the sheet. The builders make their
 * widgets from the screen registry only when AccountSheet calls them. A screen that is not
 * registered leaves its std::function empty, which AccountSheet tests before offering the row.
 * Callbacks travel the other way: the sheet passes them into a builder, which connects them to the
 * signals of the widget it made.
 */
#include "app/views/AccountScreensSetup.h"

#include "app/AccountSheetModel.h"
#include "app/state/AppStore.h"
#include "app/views/AccountSheet.h"
#include "health/views/AppleHealthSyncSection.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/WeightTrendRow.h"
#include "health/views/WeightTrendView.h"
#include "profile/views/EditProfileView.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/MemoriesView.h"
#include "reminders/views/RemindersSection.h"
#include "scale/views/ScalesSection.h"
#include "sheets/views/MentorSheetSection.h"
#include "shell/ShellScreens.h"

namespace {

// A builder of the registered screen `Screen` over `context`; empty when no
// area registered it.
template <typename Screen>
std::function<QWidget*()> builder(const ShellScreens* screens, const ShellHostContext& context) {
    // Checked when the account sheet is being made, not when this setup runs, so the answer
    // reflects the registry at that moment.
    if (!screens->has<Screen>())
        return {};
    // The context is copied into the builder because pages are made on later clicks, after the
    // factory call that received the reference has returned. The registry is held by plain pointer
    // and must outlive the builders.
    return [screens, context]() -> QWidget* { return screens->make<Screen>(context, nullptr); };
}

} // namespace

void setupAccountScreens(ShellScreensFor<ShellHostContext> screens,
                         const AccountShellServices& services) {
    const ShellScreens* registered = &screens.registry();
    screens.set(
        ShellSheet::account,
        [registered, services](const ShellHostContext& context, QWidget* parent) -> QWidget* {
            AccountSheetModel::Collaborators collaborators;
            collaborators.auth = &context.auth;
            collaborators.api = services.api;
            collaborators.dayState = &context.dayState;
            collaborators.defaults = services.defaults;
            collaborators.opener = services.opener;
            collaborators.clock = services.clock;
            AppStore* app = &context.app;
            // A copy, so the hooks below do not depend on the lifetime of the context reference.
            // The currentDate hook uses the plain AppStore pointer instead, so the store has to
            // outlive the model that calls it.
            const SheetRequests requests = context.sheets;
            AccountSheetModel::AppHooks hooks;
            hooks.currentDate = [app] { return app->currentDate(); };
            hooks.openFoodEstimate = [requests] { requests.open(ShellSheet::estimate); };
            hooks.openMyDay = [requests] { requests.open(ShellSheet::myDay); };

            AccountSheet::Hosted hosted;
            hosted.editProfile = builder<EditProfileView>(registered, context);
            hosted.memories = builder<MemoriesView>(registered, context);
            hosted.weightTrend = builder<WeightTrendView>(registered, context);
            hosted.appleHealthSync = builder<AppleHealthSyncSection>(registered, context);
            hosted.scales = builder<ScalesSection>(registered, context);
            hosted.reminders = builder<RemindersSection>(registered, context);
            hosted.checkupFields = builder<CheckupFieldConfigView>(registered, context);
            // Two conditions: the context must ask for the section and the registry must have it.
            // If either fails the builder stays empty and the sheet leaves out the row with its
            // divider.
            if (context.mentorSheet && registered->has<MentorSheetSection>()) {
                hosted.mentorSheet = [registered, context](
                                         std::function<void(const QUrl&)> onOpenSheet) -> QWidget* {
                    // The registry returns a plain widget, and the cast gives access to the
                    // signal. A null result is passed on, and AccountSheet::hosted() puts an empty
                    // widget in its place.
                    auto* section = qobject_cast<MentorSheetSection*>(
                        registered->make<MentorSheetSection>(context, nullptr));
                    if (section)
                        QObject::connect(section, &MentorSheetSection::openSheetRequested, section,
                                         std::move(onOpenSheet));
                    return section;
                };
            }
            // The row and the page it opens are separate screens. The row receives a callback for
            // the click, and the sheet decides what to push.
            if (registered->has<WeightTrendRow>()) {
                hosted.weightTrendRow = [registered,
                                         context](std::function<void()> openTrend) -> QWidget* {
                    auto* row = qobject_cast<WeightTrendRow*>(
                        registered->make<WeightTrendRow>(context, nullptr));
                    if (row)
                        QObject::connect(row, &WeightTrendRow::opened, row, std::move(openTrend));
                    return row;
                };
            }
            // The targets editor over the sheet, for the day it names.
            if (registered->has(ShellSheet::targets)) {
                hosted.editTargets = [registered,
                                      context](const QString& date, std::function<void()> onSaved,
                                               std::function<void()> onClose) -> QWidget* {
                    // Changes go into a copy, so the other builders keep their day and their
                    // reload hook. If the shell shows one day and the sheet edits another, only
                    // this editor gets the other date, and its reloadViewedDay runs the sheet's
                    // onSaved.
                    ShellHostContext forDay = context;
                    forDay.date = date;
                    forDay.reloadViewedDay = std::move(onSaved);
                    auto* sheet = qobject_cast<EditTargetsSheet*>(
                        registered->make(ShellSheet::targets, forDay, nullptr));
                    // The connection uses the editor itself as context, so it ends with the
                    // editor. The inner check matters because calling an empty std::function
                    // throws.
                    if (sheet)
                        QObject::connect(sheet, &EditTargetsSheet::closeRequested, sheet,
                                         [onClose = std::move(onClose)] {
                                             if (onClose)
                                                 onClose();
                                         });
                    return sheet;
                };
            }
            // Its close goes to the shell's presenter, which clears the flag.
            return new AccountSheet(collaborators, hooks, std::move(hosted), parent);
        });
}
