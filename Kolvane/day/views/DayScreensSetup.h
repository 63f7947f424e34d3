#pragma once

#include "day/DayScreens.h"

#include <functional>

class ChatHeader;
class CoachMarkStore;
class DayBodyView;
class DayScreenHost;
class DayStateStore;
class HealthScreens;
class QWidget;
template <typename Context>
class ShellScreensFor;
struct ShellHostContext;
struct ShellDayContext;

// The day area's screens in the shell: the day itself, the week, and the day
// sheets (checkup, my day, day setup).
struct DayShellServices {
    DayScreens* day = nullptr;
    // Builds the host of a day screen over the shell's state; the screen
    // keeps it as its child.
    std::function<DayScreenHost*(const ShellHostContext& context)> makeHost;
    // The checkup form's model and the training types of the day editor.
    HealthScreens* health = nullptr;
    // Builds the scale's compact entry for the checkup's weight.
    std::function<QWidget*(std::function<void(double)> onWeight)> scaleEntry;
    // Whether the shell's coach spreadsheet is linked to a file (training
    // types then map to its columns). The sheets area answers it, since its
    // stores sit beside the day's.
    std::function<bool(const ShellDayContext& context)> coachSheetLinked;
};

void setupDayScreens(ShellScreensFor<ShellHostContext> screens, const DayShellServices& services);

// The day screen over `host`, which it keeps as its child, its tips pointed
// by `coachMarks` (none: no tips).
DayBodyView* makeDayBodyView(DayScreenHost* host, DayStateStore* dayState,
                             CoachMarkStore* coachMarks, bool inSplitLayout, DayScreens screens,
                             QWidget* parent = nullptr);
// The header above a chat of its own, over `host`, which it keeps as its
// child, and the day of `dayState`.
ChatHeader* makeChatHeader(DayScreenHost* host, DayStateStore* dayState, const DayScreens& screens,
                           QWidget* parent = nullptr);
