/*
 * Puts together a screen's model from the shared services, the caller's stores, and a scheduler
 * and voice made anew for each screen. Without a voice factory the screen gets a StandInChatVoice.
 */
#include "chat/ChatScreens.h"

#include "chat/ChatVoice.h"
#include "day/DelayScheduler.h"

namespace {

// What a screen owns besides its parts: it goes with the screen's model,
// after the parts that use it.
class ScreenOwned : public QObject {
public:
    using QObject::QObject;
    TimerScheduler scheduler;
    std::unique_ptr<ChatVoice> voice;
};

} // namespace

ChatScreens::ChatScreens(Services services)
    : m_services(std::move(services)) {}

std::unique_ptr<ChatScreenModel>
ChatScreens::makeScreenModel(const Stores& stores, ChatScreenModel::Options options) const {
    auto owned = std::make_unique<ScreenOwned>();
    owned->voice =
        m_services.makeVoice ? m_services.makeVoice() : std::make_unique<StandInChatVoice>();
    ChatScreenModel::Services services;
    services.chat = stores.chat;
    services.host = stores.host;
    services.dayState = stores.dayState;
    services.api = m_services.api;
    services.voice = owned->voice.get();
    services.defaults = m_services.defaults;
    services.clock = m_services.clock;
    services.scheduler = &owned->scheduler;
    services.imageFolder = m_services.imageFolder;
    services.decodedImages = m_services.decodedImages;
    services.opener = m_services.opener;
    services.addFoodRow = m_services.addFoodRow;
    services.trainingTypeList = m_services.trainingTypeList;
    services.checkupForm = m_services.checkupForm;
    auto model = std::make_unique<ChatScreenModel>(services, std::move(options));
    // The model takes these over only once it is built; until then `owned` frees them if
    // construction throws. As a child object they are deleted in the model's QObject base, after
    // its member parts, so the parts' pointers to the scheduler and voice hold to the end.
    owned.release()->setParent(model.get());
    return model;
}
