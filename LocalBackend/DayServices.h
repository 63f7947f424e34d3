#pragma once

namespace localbackend {

class DayService;
class FoodService;
class MealEntryService;
class MealPlanService;
class TargetService;
class WeightService;

// The services of the user's days, one for each group of routes, handed
// together to those that work across the groups (the scripted assistant's
// tools).
struct DayServices {
    DayService& days;
    MealEntryService& entries;
    MealPlanService& plans;
    FoodService& foods;
    WeightService& weights;
    TargetService& targets;
};

} // namespace localbackend
