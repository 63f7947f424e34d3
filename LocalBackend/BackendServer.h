#pragma once

#include "BackendSettings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}

namespace localbackend {

class AuthService;
class BackendStore;
class ChatService;
class DeadlineServer;
class DayService;
class DayStructureService;
class DemoSeed;
class FoodService;
class MealEntryService;
class MealPlanService;
class TargetService;
class WeightService;
class EstimateService;
class TrainingService;
class CheckupService;
class ImageService;
class MemoryService;
class ProfileService;
class ScaleService;
class ScriptedAssistant;
class RealtimePeer;
class VoiceService;
class SheetService;

// The stand-in backend: the routes the app uses, over its own SQLite file
// and settings in its data folder, served on 127.0.0.1 from a thread of its
// own. Every route but sign-in needs a bearer token it issued.
class BackendServer {
public:
    struct Options {
        QString dataDir;
        int port = 0; // 0: any free port
        // Where sign-in codes, links and request lines go; stdout by default.
        std::function<void(const QString&)> console;
        bool logRequests = false;
        // Overrides the pause between streamed frames from the settings.
        std::optional<int> streamPauseMs;
        // Override the settings of the same names.
        std::optional<bool> seedDemoDays;
        std::optional<bool> toolDisplayCards;
        std::optional<bool> checkupSheetFields;
        std::optional<QString> dictationPhrase;
        std::optional<bool> realtimeFails;
        // The realtime socket's port (0: any free port).
        int realtimePort = 0;
        // Run with a "kolvane://" callback link (the Google consent page's
        // Allow and Deny), as the desktop's kolvane: handler would.
        QString appCommand;
    };

    // Connections served at once, and how long a read of a request (or the
    // wait for the next request on a kept-alive connection) may stall.
    static constexpr int workerThreads = 128;
    static constexpr int readTimeoutSeconds = 2;
    // How long reading one whole request may take, however its bytes trickle
    // in (the answer, streamed or not, is not bound by it).
    static constexpr int requestDeadlineSeconds = 5;

    // Opens the data folder, settings and database. Throws std::runtime_error.
    explicit BackendServer(Options options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds 127.0.0.1 and starts serving; returns the port. Throws
    // std::runtime_error when the port cannot be bound.
    int start();
    // Serves on the calling thread until stop() or interrupt() is called
    // from elsewhere. `listening` runs once the port is bound, before the
    // first request is taken, so a caller can announce the address only when
    // it is true.
    int run(const std::function<void(int port)>& listening = {});
    void stop();
    // Makes run() return without waiting for anything: it only closes the
    // listening socket. Safe from any thread; the rest of the shutdown
    // happens on run()'s thread, in stop() or the destructor.
    void interrupt();

    int port() const { return m_port; }
    QString origin() const;
    // "ws://127.0.0.1:<port>" of the realtime transcription stand-in.
    QString realtimeOrigin() const;
    const BackendSettings& settings() const { return m_settings; }
    bool createdSettings() const { return m_createdSettings; }
    BackendStore& store() { return *m_store; }

private:
    void bind();
    void registerRoutes();
    void say(const QString& line) const;

    Options m_options;
    BackendSettings m_settings;
    bool m_createdSettings = false;
    std::unique_ptr<BackendStore> m_store;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<DayStructureService> m_structure;
    std::unique_ptr<DemoSeed> m_seed;
    std::unique_ptr<DayService> m_days;
    std::unique_ptr<MealEntryService> m_entries;
    std::unique_ptr<MealPlanService> m_plans;
    std::unique_ptr<FoodService> m_foods;
    std::unique_ptr<WeightService> m_weights;
    std::unique_ptr<TargetService> m_targets;
    std::unique_ptr<TrainingService> m_training;
    std::unique_ptr<CheckupService> m_checkups;
    std::unique_ptr<ProfileService> m_profiles;
    std::unique_ptr<MemoryService> m_memories;
    std::unique_ptr<ChatService> m_chat;
    std::unique_ptr<ImageService> m_images;
    std::unique_ptr<EstimateService> m_estimates;
    std::unique_ptr<ScaleService> m_scales;
    std::unique_ptr<ScriptedAssistant> m_assistant;
    std::unique_ptr<VoiceService> m_voice;
    std::unique_ptr<RealtimePeer> m_realtime;
    std::unique_ptr<SheetService> m_sheets;
    std::unique_ptr<DeadlineServer> m_server;
    std::atomic<bool> m_interrupted{false}; // interrupt() was called
    std::atomic<bool> m_stopSent{false};    // and stopped the serving loop
    std::thread m_thread;
    int m_port = 0;
};

} // namespace localbackend
