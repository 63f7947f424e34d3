/*
 * Registers a factory that builds the settings section when the shell asks for it, and answers
 * whether the day's sheet has a connected file.
 */
#include "sheets/views/SheetScreensSetup.h"

#include "sheets/MentorSheetSectionModel.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SheetScreens.h"
#include "sheets/views/MentorSheetSection.h"
#include "shell/ShellScreens.h"

void setupSheetScreens(ShellScreensFor<ShellDayContext> screens, SheetScreens& sheets) {
    // The factory keeps this pointer, so the sheets object must live as long as the registered
    // screen.
    SheetScreens* models = &sheets;
    screens.set<MentorSheetSection>(
        [models](const ShellDayContext& context, QWidget* parent) -> QWidget* {
            if (!context.mentorSheet)
                return nullptr;
            return new MentorSheetSection(models->sectionModel(context.mentorSheet), parent);
        });
}

bool coachSheetLinked(const ShellDayContext& context) {
    const MentorSheetStore* sheet = context.mentorSheet;
    return sheet && sheet->status() && sheet->status()->connected && sheet->status()->hasFile;
}
