#pragma once

#include <functional>

class FoodScreens;
template <typename Context>
class ShellScreensFor;
struct ShellDayContext;

// The food area's screens in the shell: the food-estimate flow for the viewed
// day. A confirm for that day reloads it; one for another day refreshes that
// day quietly. Either way `historyChanged` tells the screens that show the
// days' history (the drawer's rows) that a day's figures changed, as the
// confirm's own route does not.
void setupFoodScreens(ShellScreensFor<ShellDayContext> screens, FoodScreens& food,
                      std::function<void()> historyChanged = {});
