#pragma once

#include <functional>

class HealthScreens;
class QWidget;
template <typename Context>
class ShellScreensFor;
struct ShellDayContext;

// The health area's screens in the shell: the training picker and the weight
// log (with its mini trend, which opens the full trend over the log), and the
// account sheet's weight trend row and page, the checkup fields editor and,
// where the health store exists, its sync section.
struct HealthShellServices {
    HealthScreens* health = nullptr;
    // Builds the scale's compact entry for a form; `onWeight` takes the
    // weighed kilograms. The scale area fills it, since its views sit beside
    // these.
    std::function<QWidget*(std::function<void(double)> onWeight)> scaleEntry;
    // Whether the system's health store exists (never on this platform).
    bool healthStoreAvailable = false;
};

void setupHealthScreens(ShellScreensFor<ShellDayContext> screens,
                        const HealthShellServices& services);
