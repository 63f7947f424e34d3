#pragma once

#include "app/ShellStores.h"
#include "day/DayScreens.h"
#include "voice/VoiceFiles.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class APIClient;
class AlternateAppIcons;
class AnalyticsClient;
class AppStore;
class NotificationCenterDelegate;
class OnboardingCoordinator;
class OnboardingScreens;
class ShellScreens;
class UpdateChecker;
class AnalyticsService;
class AppStateProvider;
class Appearance;
class AuthCoordinator;
class AuthScreens;
class BackgroundTaskGrant;
class ChatHistoryStore;
class ChatStreamClient;
class ChatStreamingStore;
class Clock;
class DataURIImageCache;
class DayScreens;
class DayStateStore;
class FoodScreens;
class GuestSessionStore;
class HealthScreens;
class ProfileScreens;
class ChatScreens;
class WeightHistoryStore;
class MentorSheetStore;
class SheetScreens;
class WebAuthenticationSession;
class HealthKitService;
class HealthStore;
class HealthWeightSyncStore;
class ImageCache;
class KeychainStore;
class LocalCache;
class LocalChatCache;
class LocalChatHistoryStorage;
class LocalDayStateCache;
class LocalFoodCache;
class QNetworkAccessManager;
class QObject;
class RestMutationSignal;
class ScaleScreens;
class TimerScheduler;
class URLOpener;
class UserDefaults;
class UserNotificationCenter;
class NotificationAuthorizationStore;
class NotificationPermissionPrompt;
class ReminderScheduler;
class ReminderScreens;
class RemindersSettingsStore;
class AudioInput;
class AudioInterruptions;
class AudioSession;
class RealtimeVoiceCoordinator;
class TimerScheduler;
class VoiceRecorder;
class VoiceRecorderStore;

// The composition root: builds the app's shared services once, in the order
// they depend on each other, and hands each its collaborators through its
// constructor. It owns them all and outlives every screen. Files live in the
// app's private data folder; the backend is `backendOrigin`.
//
// The analytics service and the appearance are installed as the process's
// current ones for as long as the services live, and so is the handler that
// writes a crash report on a fatal signal. Analytics is configured from the
// settings here, once; it stays off unless they name a project key and a host.
class AppServices {
public:
    // What tests put in place of the machine's: a clock they move, a private
    // bus that carries the notification service, an answer to the permission
    // question, and a short notification tick.
    struct Seams {
        Seams();
        Seams(Seams&&) noexcept;
        ~Seams();
        std::unique_ptr<Clock> clock;
        QString notificationBusAddress;
        std::unique_ptr<NotificationPermissionPrompt> permissionPrompt;
        int notificationTickMs = 0;
        // The scales' radio: "bluetooth" (the machine's adapter) or
        // "simulated", whose person steps on the scale shortly after scanning
        // starts and then every `simulatedScalePaceMs`.
        QString scaleRadio = QStringLiteral("bluetooth");
        qint64 simulatedScalePaceMs = 3 * 60 * 1000;
        // The microphone (none: the system's default input) and the realtime
        // transcription service's origin (empty: the one built in).
        std::unique_ptr<AudioInput> audioInput;
        QUrl realtimeOrigin;
        // Opens web addresses in place of the desktop (tests record them).
        std::unique_ptr<URLOpener> urlOpener;
        // The user defaults and the appearance, when the window was shown
        // from them before the services were built (none: made here).
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<Appearance> appearance;
    };

    explicit AppServices(const QUrl& backendOrigin);
    AppServices(const QUrl& backendOrigin, Seams seams);
    // The backend origin built into the app (KOLVANE_BACKEND_ORIGIN).
    static QUrl defaultBackendOrigin();
    // Loads the plug-ins that the services load when they are first used
    // (the cache store's SQLite driver), so that the first use does not wait
    // for them, or waits only for the rest of the load. Safe on any thread.
    static void loadPlugins();

    const QUrl& backendOrigin() const { return m_backendOrigin; }
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Platform.
    const Clock& clock() const { return *m_clock; }
    UserDefaults& defaults() { return *m_defaults; }
    AnalyticsService& analytics();
    BackgroundTaskGrant& backgroundTasks() { return *m_backgroundTasks; }
    AppStateProvider& appState() { return *m_appState; }
    UserNotificationCenter& notifications() { return *m_notifications; }
    URLOpener& urlOpener() { return *m_urlOpener; }

    // Backend.
    KeychainStore& keychain() { return *m_keychain; }
    QNetworkAccessManager& network() { return *m_network; }
    RestMutationSignal& mutations() { return *m_mutations; }
    APIClient& api() { return *m_api; }
    ChatStreamClient& chatClient() { return *m_chatClient; }

    // Local cache.
    LocalCache& localCache() { return *m_localCache; }
    ImageCache& images() { return *m_images; }
    // The chat's decoded images and thumbnails, in memory, over the image
    // folder and the backend.
    DataURIImageCache& decodedImages() { return *m_decodedImages; }
    LocalFoodCache& foods() { return *m_foods; }
    LocalDayStateCache& dayStateCache() { return *m_dayStateCache; }
    LocalChatCache& chatCache() { return *m_chatCache; }

    // Stores.
    GuestSessionStore& guest() { return *m_guest; }
    AuthCoordinator& auth() { return *m_auth; }
    ChatHistoryStore& chatHistory() { return *m_chatHistory; }
    // One of each per shown chat shell.
    std::unique_ptr<ChatStreamingStore> makeChatStreamingStore(QObject* parent = nullptr);
    std::unique_ptr<DayStateStore> makeDayStateStore(QObject* parent = nullptr);
    // A shown chat shell's stores, linked: a card action whose route does not
    // report its change of history refreshes the shell's day directly.
    ShellStores makeShellStores();

    // Reminders and notification permission.
    NotificationAuthorizationStore& notificationAuthorization() {
        return *m_notificationAuthorization;
    }
    ReminderScheduler& reminderScheduler() { return *m_reminderScheduler; }

    // App shell.
    AppStore& appStore() { return *m_appStore; }
    NotificationCenterDelegate& notificationTaps() { return *m_notificationTaps; }
    // Runs after a click on a notification reached the taps: the window
    // brings itself forward.
    void setOnNotificationClicked(std::function<void()> handler) {
        m_onNotificationClicked = std::move(handler);
    }
    // The onboarding funnel's position (one per app window) and its screens.
    OnboardingCoordinator& onboarding() { return *m_onboarding; }
    OnboardingScreens& onboardingScreens() { return *m_onboardingScreens; }
    // The update plug-in's loader: started at start-up, asked from "Check for
    // Updates…". Tests put another checker in its place.
    UpdateChecker* updateChecker() { return m_updateChecker.get(); }
    void setUpdateChecker(std::unique_ptr<UpdateChecker> checker);

    // Screen factories.
    FoodScreens& foodScreens() { return *m_foodScreens; }

    // Views.
    Appearance& appearance() { return *m_appearance; }
    // The sign-in screens' models.
    AuthScreens& authScreens() { return *m_authScreens; }
    // The day's screen models, built from the services above.
    DayScreens& dayScreens() { return *m_dayScreens; }
    // The screens the shell and the root host, by type; placeholders stand
    // in for those not filled.
    ShellScreens& screens() { return *m_screens; }
    // The models of the training, checkup and weight screens.
    HealthScreens& health() { return *m_health; }
    ChatScreens& chatScreens() { return *m_chatScreens; }
    // Edit profile, the targets editor and the memories screen.
    ProfileScreens& profileScreens() { return *m_profileScreens; }
    // The Bluetooth scales' stores and screen models.
    ScaleScreens& scaleScreens() { return *m_scaleScreens; }

    // The coach spreadsheet: the browser sign-in that connects Google (its
    // callback link arrives through the window) and one link store per shown
    // chat shell. The Google hosts are settings.
    WebAuthenticationSession& webAuthentication() { return *m_webAuthentication; }
    void setGoogleOrigins(const QUrl& driveOrigin, const QUrl& sheetsOrigin);
    static QUrl defaultDriveOrigin();
    static QUrl defaultSheetsOrigin();
    std::unique_ptr<MentorSheetStore> makeMentorSheetStore(QObject* parent = nullptr);

private:
    // Plugs the screens built so far into the shell's seam.
    void fillScreens();
    // The onboarding funnel's screens.
    void fillOnboarding();
    // Connects the reminders' stores, the notification clicks and sign-out.
    void wireReminders();
    // The meal cards' "Add a food" row, over the food screens.
    AddFoodRowFactory addFoodRow();
    // Builds the checkup forms' models that the day and chat screens open.
    CheckupFormModelFactory checkupFormModels();

    QUrl m_backendOrigin;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<AnalyticsClient> m_analytics;
    std::unique_ptr<BackgroundTaskGrant> m_backgroundTasks;
    std::unique_ptr<AppStateProvider> m_appState;
    QString m_notificationBusName;
    std::unique_ptr<NotificationPermissionPrompt> m_permissionPrompt;
    std::unique_ptr<UserNotificationCenter> m_notifications;
    std::unique_ptr<NotificationAuthorizationStore> m_notificationAuthorization;
    std::unique_ptr<RemindersSettingsStore> m_remindersSettings;
    std::unique_ptr<ReminderScheduler> m_reminderScheduler;
    std::unique_ptr<ReminderScreens> m_reminderScreens;
    std::function<void()> m_onNotificationClicked;
    std::unique_ptr<URLOpener> m_urlOpener;
    std::unique_ptr<AlternateAppIcons> m_alternateIcons;
    std::unique_ptr<KeychainStore> m_keychain;
    std::unique_ptr<RestMutationSignal> m_mutations;
    std::unique_ptr<APIClient> m_api;
    std::unique_ptr<ChatStreamClient> m_chatClient;
    std::unique_ptr<LocalCache> m_localCache;
    std::unique_ptr<ImageCache> m_images;
    std::unique_ptr<DataURIImageCache> m_decodedImages;
    std::unique_ptr<LocalFoodCache> m_foods;
    std::unique_ptr<LocalDayStateCache> m_dayStateCache;
    std::unique_ptr<LocalChatCache> m_chatCache;
    std::unique_ptr<LocalChatHistoryStorage> m_chatHistoryStorage;
    std::unique_ptr<GuestSessionStore> m_guest;
    std::unique_ptr<AuthCoordinator> m_auth;
    std::unique_ptr<ChatHistoryStore> m_chatHistory;
    std::unique_ptr<AppStore> m_appStore;
    std::unique_ptr<NotificationCenterDelegate> m_notificationTaps;
    std::unique_ptr<OnboardingCoordinator> m_onboarding;
    std::unique_ptr<UpdateChecker> m_updateChecker;
    std::unique_ptr<FoodScreens> m_foodScreens;
    std::unique_ptr<Appearance> m_appearance;
    std::unique_ptr<AuthScreens> m_authScreens;
    std::unique_ptr<DayScreens> m_dayScreens;
    std::unique_ptr<ShellScreens> m_screens;
    std::unique_ptr<HealthScreens> m_health;
    std::unique_ptr<ChatScreens> m_chatScreens;
    std::unique_ptr<WeightHistoryStore> m_weightHistory;
    std::unique_ptr<WebAuthenticationSession> m_webAuthentication;
    std::unique_ptr<SheetScreens> m_sheetScreens;
    std::unique_ptr<ProfileScreens> m_profileScreens;
    std::unique_ptr<OnboardingScreens> m_onboardingScreens;
    std::unique_ptr<HealthStore> m_healthStore;
    std::unique_ptr<HealthKitService> m_healthKit;
    std::unique_ptr<HealthWeightSyncStore> m_healthWeightSync;
    std::unique_ptr<TimerScheduler> m_scaleTimers;
    std::unique_ptr<ScaleScreens> m_scaleScreens;

public:
    // Dictation.
    AudioInput& audioInput() { return *m_audioInput; }
    RealtimeVoiceCoordinator& realtimeVoice() { return *m_realtimeVoice; }
    VoiceRecorderStore& voiceRecorderStore() { return *m_voiceRecorderStore; }

private:
    void buildVoice(Seams& seams);
    std::unique_ptr<AudioInput> m_audioInput;
    std::unique_ptr<AudioSession> m_audioSession;
    std::unique_ptr<AudioInterruptions> m_audioInterruptions;
    std::unique_ptr<TimerScheduler> m_voiceScheduler;
    // Held while this process may record: another instance's start leaves
    // its recordings and upload bodies alone.
    VoiceFiles::FolderClaim m_voiceFolders;
    std::unique_ptr<VoiceRecorder> m_voiceRecorder;
    std::unique_ptr<VoiceRecorderStore> m_voiceRecorderStore;
    std::unique_ptr<RealtimeVoiceCoordinator> m_realtimeVoice;
};
