/*
 * Connects the day area to the shell by registering a factory for each of its screens and sheets,
 * and offers builders for the day view and a chat header. A factory runs later, with the context
 * of that moment: it makes a host or model from the services, builds the widget over it and
 * returns the widget. The day, week and chat header widgets take their host as a child, so it
 * lives as long as they do.
 */
#include "day/views/DayScreensSetup.h"

#include "day/ChatHeaderModel.h"
#include "day/CoachMarkStore.h"
#include "day/DayScreenHost.h"
#include "day/DayStateStore.h"
#include "day/DayTypeChipModel.h"
#include "day/views/ChatHeader.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/MyDayEditorSheet.h"
#include "day/views/WeekView.h"
#include "health/CheckupFormModel.h"
#include "health/HealthScreens.h"
#include "shell/ShellScreens.h"

#include <memory>

DayBodyView* makeDayBodyView(DayScreenHost* host, DayStateStore* dayState,
                             CoachMarkStore* coachMarks, bool inSplitLayout, DayScreens screens,
                             QWidget* parent) {
    auto* view = new DayBodyView(host, dayState, coachMarks ? coachMarks->tipTarget() : nullptr,
                                 inSplitLayout, std::move(screens), parent);
    // Qt deletes children in the base class destructor, so the host is still there while
    // DayBodyView's own destructor runs.
    host->setParent(view);
    return view;
}

ChatHeader* makeChatHeader(DayScreenHost* host, DayStateStore* dayState, const DayScreens& screens,
                           QWidget* parent) {
    auto* header = new ChatHeader(screens.chatHeader(host, dayState),
                                  screens.dayTypeChips(dayState, host->viewedDate()), parent);
    host->setParent(header);
    return header;
}

// services is read only during this call: the factories keep copies of its functions and the raw
// day and health pointers, so both objects have to outlive the registered factories. day, health
// and makeHost are used without a check and must be set; coachSheetLinked may be empty.
void setupDayScreens(ShellScreensFor<ShellHostContext> screens, const DayShellServices& services) {
    DayScreens* day = services.day;
    HealthScreens* health = services.health;
    const auto makeHost = services.makeHost;
    screens.set<DayBodyView>(
        [day, makeHost](const ShellHostContext& context, QWidget* parent) -> QWidget* {
            // The shell tells the view its layout as it appears; until then the
            // view takes the wide window's, beside the chat, and builds no input
            // bar that the wide window would only hide.
            return makeDayBodyView(makeHost(context), &context.dayState, context.coachMarks, true,
                                   *day, parent);
        });
    screens.set<WeekView>([day, makeHost](const ShellHostContext& context,
                                          QWidget* parent) -> QWidget* {
        DayScreenHost* host = makeHost(context);
        auto* view = new WeekView(day->weekView(host->viewedDate()), parent);
        host->setParent(view);
        // With host as the connection's context, the connection ends when the host is deleted.
        QObject::connect(view, &WeekView::closeRequested, host, [host] { host->closeWeekView(); });
        return view;
    });
    const auto scaleEntry = services.scaleEntry;
    screens.set(ShellSheet::checkup,
                [health, scaleEntry, makeHost](const ShellHostContext& context,
                                               QWidget* parent) -> QWidget* {
                    // Unlike the day and week screens, the form needs a host just for the slot's
                    // key and name, so this one is deleted when the factory returns.
                    const std::unique_ptr<DayScreenHost> host(makeHost(context));
                    CheckupFormSheet::Fields fields{context.date, host->checkupSlotKey(),
                                                    host->checkupSlotName(),
                                                    context.reloadViewedDay, std::nullopt};
                    CheckupFormModel* model = health->makeCheckupForm(
                        &context.dayState, fields.date, fields.slotKey, fields.onSaved, nullptr);
                    fields.scaleEntry = scaleEntry;
                    return new CheckupFormSheet(fields, model, parent);
                });
    screens.set(ShellSheet::daySetup,
                [day](const ShellDayContext& context, QWidget* parent) -> QWidget* {
                    return new DayStructureSetupSheet(
                        day->daySetup(&context.dayState, context.reloadViewedDay), *day, parent);
                });
    const auto coachSheetLinked = services.coachSheetLinked;
    screens.set(ShellSheet::myDay,
                [day, health, coachSheetLinked](const ShellDayContext& context,
                                                QWidget* parent) -> QWidget* {
                    // "Set up from my plan" closes the editor and opens the set-up sheet;
                    // a plan with an entry counts as a plan.
                    MyDayEditorModel::Inputs inputs;
                    inputs.onStructureChanged = context.reloadViewedDay;
                    const std::optional<DayState>& state = context.dayState.state();
                    // False while no state is loaded, without a plan, or with an empty one. It is
                    // read once, when the editor is built.
                    inputs.hasPlan = state && state->plan && !state->plan->entries.isEmpty();
                    // Training types map to sheet columns once a coach sheet is linked.
                    inputs.sheetConnected = coachSheetLinked && coachSheetLinked(context);
                    // Copied, since the click comes after this factory has returned and context
                    // may be gone by then.
                    const SheetRequests requests = context.sheets;
                    inputs.onSetupFromPlan = [requests] {
                        requests.replace(ShellSheet::myDay, ShellSheet::daySetup);
                    };
                    // Has to come before inputs is moved into the editor's model below, since it
                    // reads the flag and the reload callback from it.
                    ManageTrainingTypesModel* types = health->makeManageTypes(
                        inputs.sheetConnected, inputs.onStructureChanged, nullptr);
                    return new MyDayEditorSheet(day->myDayEditor(std::move(inputs)), types, parent);
                });
}
