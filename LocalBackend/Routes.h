#pragma once

#include "RouteTable.h"

#include <QString>

#include <functional>

namespace localbackend {

struct BackendSettings;
class ChatService;
class CheckupService;
class DayService;
class DayStructureService;
class EstimateService;
class FoodService;
class ImageService;
class MealEntryService;
class MealPlanService;
class MemoryService;
class ProfileService;
class ScaleService;
class ScriptedAssistant;
class SheetService;
class TargetService;
class TrainingService;
class VoiceService;
class WeightService;

// The routes the backend answers, one function for each group: each adds its
// group's routes to the table, over the services the group answers from
// (which outlive the server).

// Sign-in (no token), the account and the profile.
void addAccountRoutes(RouteTable& routes, AuthService& auth, DemoSeed& seed, ChatService& chat,
                      ProfileService& profiles);
void addMemoryRoutes(RouteTable& routes, MemoryService& memories, ChatService& chat);
// The day state (with what the checkups, the coach sheet and training add to
// it), the day's slots and the day structure.
void addDayRoutes(RouteTable& routes, DayService& days, DayStructureService& structure,
                  CheckupService& checkups, SheetService& sheets, TrainingService& training);
// Macro targets and the type of a day.
void addTargetRoutes(RouteTable& routes, TargetService& targets);
void addMealEntryRoutes(RouteTable& routes, DayService& days, MealEntryService& entries,
                        ChatService& chat);
void addMealPlanRoutes(RouteTable& routes, DayService& days, MealPlanService& plans,
                       ChatService& chat);
void addFoodRoutes(RouteTable& routes, FoodService& foods, ChatService& chat);
void addEstimateRoutes(RouteTable& routes, EstimateService& estimates);
// The coach spreadsheet and the Google stand-in; `origin` is the backend's
// own, where the consent page is.
void addSheetRoutes(RouteTable& routes, SheetService& sheets, std::function<QString()> origin);
void addTrainingRoutes(RouteTable& routes, TrainingService& training);
void addWeightRoutes(RouteTable& routes, WeightService& weights, const BackendSettings& settings);
void addScaleRoutes(RouteTable& routes, ScaleService& scales, const BackendSettings& settings);
void addCheckupRoutes(RouteTable& routes, CheckupService& checkups);
// `scriptPauses`: a script's own pauses count (the pause between frames was
// not fixed from outside).
void addChatRoutes(RouteTable& routes, ChatService& chat, ScriptedAssistant& assistant,
                   const BackendSettings& settings, bool scriptPauses);
void addVoiceRoutes(RouteTable& routes, VoiceService& voice);
void addImageRoutes(RouteTable& routes, ImageService& images);

} // namespace localbackend
