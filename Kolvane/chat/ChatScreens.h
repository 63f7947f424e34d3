#pragma once

#include "chat/ChatScreenModel.h"

#include <functional>
#include <memory>

class APIClient;
class ChatDecodedImages;
class ChatImageFolder;
class ChatScreenHost;
class ChatStreamingStore;
class ChatVoice;
class Clock;
class DayStateStore;
class URLOpener;
class UserDefaults;

// Builds the chat area's screen models. The app fills it once with its
// services; each shell hands in its own stores when it asks for a screen, so
// the chat's views receive a model and never the services behind it.
class ChatScreens {
public:
    struct Services {
        APIClient* api = nullptr;
        const Clock* clock = nullptr;
        UserDefaults* defaults = nullptr; // may be null
        const ChatImageFolder* imageFolder = nullptr;
        ChatDecodedImages* decodedImages = nullptr;
        URLOpener* opener = nullptr;
        // Builds the day cards' "Add a food" rows; none: no row.
        AddFoodRowFactory addFoodRow;
        // Makes each screen's dictation; empty: a stand-in that never records.
        std::function<std::unique_ptr<ChatVoice>()> makeVoice;
        // The day cards' training-type lists and checkup forms (none: the
        // list keeps no catalogue; the form says it is not available).
        TrainingTypeListFactory trainingTypeList;
        CheckupFormModelFactory checkupForm;
    };

    // The stores one shell shows the chat from.
    struct Stores {
        ChatStreamingStore* chat = nullptr;
        ChatScreenHost* host = nullptr;
        DayStateStore* dayState = nullptr;
    };

    explicit ChatScreens(Services services);

    // A chat screen's model with its own dictation and timers.
    std::unique_ptr<ChatScreenModel> makeScreenModel(const Stores& stores,
                                                     ChatScreenModel::Options options = {}) const;

private:
    Services m_services;
};
