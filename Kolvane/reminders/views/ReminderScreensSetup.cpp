/*
 * Registers the factory that builds a reminders section together with a model of its own.
 */
#include "reminders/views/ReminderScreensSetup.h"

#include "reminders/ReminderScreens.h"
#include "reminders/RemindersSectionModel.h"
#include "reminders/views/RemindersSection.h"
#include "shell/ShellScreens.h"

void setupReminderScreens(ShellScreensFor<ShellContext> screens, ReminderScreens& reminders) {
    ReminderScreens* models = &reminders;
    screens.set<RemindersSection>([models](const ShellContext&, QWidget* parent) -> QWidget* {
        std::unique_ptr<RemindersSectionModel> model = models->makeSectionModel();
        auto* section = new RemindersSection(*model, parent);
        // The section only keeps a reference, so the model becomes its child and lives as long as
        // it does.
        model.release()->setParent(section);
        return section;
    });
}
