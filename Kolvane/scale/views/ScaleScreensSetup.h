#pragma once

#include <functional>

class QWidget;
class ScaleScreens;
template <typename Context>
class ShellScreensFor;
struct ShellContext;

// The scale area's screens in the shell (the account sheet's scales section)
// and its part of the app's window (listening in front, the weigh-in sheet
// that opens by itself).
void setupScaleScreens(ShellScreensFor<ShellContext> screens, ScaleScreens& scales);

// Builds the compact "weigh on a scale" entry that the weight and checkup
// forms carry; `onWeight` takes the weighed kilograms.
std::function<QWidget*(std::function<void(double)> onWeight)>
scaleEntryBuilder(ScaleScreens& scales);
