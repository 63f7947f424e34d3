#pragma once

class FoodScreens;
class ShellScreens;

// The food area's screens in the shell: the food-estimate flow for the viewed
// day. A confirm for that day reloads it; one for another day refreshes that
// day quietly.
void setupFoodScreens(ShellScreens& screens, FoodScreens& food);
