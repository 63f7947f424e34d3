#pragma once

#include "sheets/MentorSheetStore.h"

#include <memory>

class ChatStreamingStore;
class CoachMarkStore;
class DayStateStore;
class HealthWeightSyncStore;

// The stores of one shown chat shell; a new sign-in gets a new set.
struct ShellStores {
    std::unique_ptr<ChatStreamingStore> chat;
    std::unique_ptr<DayStateStore> dayState;
    // The link to the coach's spreadsheet.
    std::unique_ptr<MentorSheetStore> mentorSheet;
    // The shell's one-time tips; none: the shell shows no tips.
    std::unique_ptr<CoachMarkStore> coachMarks;
    // The app's weight sync, shared by every shell; none in tests without it.
    HealthWeightSyncStore* healthSync = nullptr;
};
