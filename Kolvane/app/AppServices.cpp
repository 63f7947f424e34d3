/*
 * Wires the application's long-lived objects together and supplies factories for the objects made
 * per screen. The constructor's initializer list builds in the header's member order, and its body
 * then adds what needs later members: onboarding, scales, voice, reminders and finally the
 * registered screens. Much of the wiring is lambdas that hold raw pointers or `this`, so it
 * depends on that member order both at construction and at destruction. At run time, sign-out,
 * tool results and notification clicks travel between stores through the handlers and Qt
 * connections made here.
 */
#include "app/AppServices.h"

#include "app/AppChatVoice.h"
#include "app/NotificationCenterDelegate.h"
#include "app/UpdateChecker.h"
#include "app/UpdateLoader.h"
#include "app/state/AppChatScreenHost.h"
#include "app/state/AppDayScreenHost.h"
#include "app/state/AppStore.h"
#include "app/views/AccountScreensSetup.h"
#include "app/views/DrawerScreensSetup.h"
#include "auth/AuthCoordinator.h"
#include "auth/AuthScreens.h"
#include "auth/GuestSessionStore.h"
#include "cache/CacheStore.h"
#include "cache/DataURIImageCache.h"
#include "cache/ImageCache.h"
#include "cache/LocalCache.h"
#include "cache/LocalChatCache.h"
#include "cache/LocalChatHistoryStorage.h"
#include "cache/LocalDayStateCache.h"
#include "cache/LocalFoodCache.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatScreens.h"
#include "chat/ChatStreamClient.h"
#include "chat/ChatStreamingStore.h"
#include "chat/ChatTurnRunner.h"
#include "chat/ChatVoice.h"
#include "chat/views/ChatScreensSetup.h"
#include "day/CoachMarkStore.h"
#include "day/DayScreens.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "day/views/DayScreensSetup.h"
#include "food/FoodScreens.h"
#include "food/views/FoodScreensSetup.h"
#include "food/views/InlineAddFoodRow.h"
#include "health/HealthKitService.h"
#include "health/HealthScreens.h"
#include "health/HealthWeightSyncStore.h"
#include "health/WeightHistoryStore.h"
#include "health/views/HealthScreensSetup.h"
#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/RestMutationSignal.h"
#include "net/TranscriptionResponse.h"
#include "onboarding/OnboardingCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/AlternateAppIcons.h"
#include "platform/AnalyticsClient.h"
#include "platform/AppStateProvider.h"
#include "platform/BackgroundTaskGrant.h"
#include "platform/Clock.h"
#include "platform/CrashReporter.h"
#include "platform/DesktopNotificationCenter.h"
#include "platform/HealthStore.h"
#include "platform/LargeAllocations.h"
#include "platform/NotificationPermissionPrompt.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/WebAuthenticationSession.h"
#include "profile/ProfileScreens.h"
#include "profile/views/ProfileScreensSetup.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/ReminderScheduler.h"
#include "reminders/ReminderScreens.h"
#include "reminders/RemindersSettingsStore.h"
#include "reminders/views/NotificationPermissionQuestion.h"
#include "reminders/views/ReminderScreensSetup.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleRadio.h"
#include "scale/ScaleScreens.h"
#include "scale/views/ScaleScreensSetup.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SheetScreens.h"
#include "sheets/views/SheetScreensSetup.h"
#include "shell/ShellScreens.h"
#include "ui/Appearance.h"
#include "voice/AudioSession.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/SystemAudioInput.h"
#include "voice/VoiceFiles.h"
#include "voice/VoiceRecorder.h"
#include "voice/VoiceRecorderStore.h"

#include <QDBusConnection>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// The notification centre on the session bus, or on the tests' own bus.
std::unique_ptr<UserNotificationCenter>
makeNotificationCenter(const AppServices::Seams& seams, const QString& busName, const Clock& clock,
                       const AppStateProvider& appState, UserDefaults& defaults,
                       NotificationPermissionPrompt& prompt) {
    // Reads just the bus address and the tick from the seams: by the time the constructor calls
    // this, it has already moved the clock, the defaults and the prompt out of them and passes
    // those as separate arguments.
    DesktopNotificationCenter::Options options;
    if (!busName.isEmpty())
        options.bus = QDBusConnection::connectToBus(seams.notificationBusAddress, busName);
    // The options carry plain addresses, so the clock, app state, defaults and prompt must outlive
    // the centre. Their members are declared before m_notifications, which gives that order.
    options.clock = &clock;
    options.appState = &appState;
    options.defaults = &defaults;
    options.pendingFile = DesktopNotificationCenter::defaultPendingFile();
    options.prompt = &prompt;
    // Zero or less keeps the centre's own longest wait; a tick of 50 sets it to 50 milliseconds.
    if (seams.notificationTickMs > 0)
        options.longestWait = std::chrono::milliseconds(seams.notificationTickMs);
    return std::make_unique<DesktopNotificationCenter>(std::move(options));
}

} // namespace

// These three are defined here, not in the header, because destroying the unique_ptr members needs
// the complete types, which the header merely forward-declares. Declaring the move constructor
// also leaves Seams without a copy.
AppServices::Seams::Seams() = default;
AppServices::Seams::Seams(Seams&&) noexcept = default;
AppServices::Seams::~Seams() = default;

// Default seams hold null pointers and empty strings, which the other constructor takes as a
// request for the real clock, defaults, prompt and so on.
AppServices::AppServices(const QUrl& backendOrigin)
    : AppServices(backendOrigin, Seams()) {}

// Each seam is moved out if it is set, otherwise the real object is made. Members are initialized
// in the header's declaration order, whatever the order written here, so a service must be
// declared after the ones whose pointers it receives. The seams parameter stays alive through the
// body, where the scales and buildVoice take their share of it.
AppServices::AppServices(const QUrl& backendOrigin, Seams seams)
    : m_backendOrigin(backendOrigin)
    , m_clock(seams.clock ? std::move(seams.clock) : std::make_unique<SystemClock>())
    , m_defaults(seams.defaults ? std::move(seams.defaults)
                                : std::make_unique<UserDefaults>(UserDefaults::standardFilePath()))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_analytics(std::make_unique<AnalyticsClient>(m_defaults.get(), m_network.get(),
                                                    CrashReporter::defaultReportPath(), *m_clock))
    , m_backgroundTasks(BackgroundTaskGrant::makeBookkeepingGrant())
    , m_appState(AppStateProvider::makeGuiProvider())
    , m_notificationBusName(seams.notificationBusAddress.isEmpty()
                                ? QString()
                                : QStringLiteral("kolvane-notifications"))
    , m_permissionPrompt(seams.permissionPrompt
                             ? std::move(seams.permissionPrompt)
                             : std::make_unique<NotificationPermissionQuestion>())
    , m_notifications(makeNotificationCenter(seams, m_notificationBusName, *m_clock, *m_appState,
                                             *m_defaults, *m_permissionPrompt))
    , m_notificationAuthorization(
          std::make_unique<NotificationAuthorizationStore>(*m_notifications))
    , m_remindersSettings(std::make_unique<RemindersSettingsStore>(*m_defaults, *m_clock))
    , m_reminderScheduler(std::make_unique<ReminderScheduler>(
          *m_notifications, *m_notificationAuthorization, *m_remindersSettings, *m_clock))
    , m_reminderScreens(std::make_unique<ReminderScreens>(ReminderScreens::Services{
          m_remindersSettings.get(), m_notificationAuthorization.get(), m_reminderScheduler.get()}))
    , m_urlOpener(seams.urlOpener ? std::move(seams.urlOpener) : std::make_unique<URLOpener>())
    , m_alternateIcons(std::make_unique<AlternateAppIcons>())
    , m_keychain(std::make_unique<KeychainStore>(KeychainStore::defaultDirectory()))
    , m_mutations(std::make_unique<RestMutationSignal>())
    , m_api(std::make_unique<APIClient>(backendOrigin, m_keychain.get(), m_network.get(),
                                        m_mutations.get()))
    , m_chatClient(
          std::make_unique<ChatStreamClient>(backendOrigin, m_network.get(), m_keychain.get()))
    , m_localCache(std::make_unique<LocalCache>(LocalCache::storeURL(), m_defaults.get(), *m_clock))
    , m_images(std::make_unique<ImageCache>(ImageCache::defaultDirectory()))
    , m_decodedImages(std::make_unique<DataURIImageCache>(m_images.get(), m_api.get()))
    , m_foods(std::make_unique<LocalFoodCache>(m_localCache.get(), m_api.get()))
    , m_dayStateCache(std::make_unique<LocalDayStateCache>(m_localCache.get(), m_foods.get()))
    , m_chatCache(std::make_unique<LocalChatCache>(m_localCache.get()))
    , m_chatHistoryStorage(std::make_unique<LocalChatHistoryStorage>(m_localCache.get()))
    , m_guest(std::make_unique<GuestSessionStore>(m_api.get(), m_keychain.get(), m_defaults.get(),
                                                  m_clock.get()))
    , m_auth(std::make_unique<AuthCoordinator>(
          m_keychain.get(), m_api.get(),
          AuthCoordinator::Services{m_guest.get(), m_analytics.get(), m_localCache.get(),
                                    m_images.get(), m_clock.get(), m_defaults.get()}))
    , m_chatHistory(std::make_unique<ChatHistoryStore>(m_api.get(), m_chatHistoryStorage.get(),
                                                       m_dayStateCache.get(), *m_clock,
                                                       m_reminderScheduler.get()))
    , m_appStore(std::make_unique<AppStore>(AppStore::localDateString(m_clock->now())))
    , m_notificationTaps(std::make_unique<NotificationCenterDelegate>())
    , m_onboarding(std::make_unique<OnboardingCoordinator>(*m_defaults, *m_clock))
    , m_updateChecker(std::make_unique<UpdateLoader>(
          UpdateLoader::Settings{UpdateLoader::defaultPluginsDirectory(),
                                 UpdateLoader::defaultFeedURL(), UpdateLoader::defaultVersion()},
          m_urlOpener.get()))
    , m_foodScreens(std::make_unique<FoodScreens>(
          FoodScreens::Services{m_api.get(), m_foods.get(), nullptr, m_clock.get()}))
    , m_appearance(seams.appearance ? std::move(seams.appearance) : std::make_unique<Appearance>())
    , m_authScreens(std::make_unique<AuthScreens>(m_auth.get(), m_clock.get()))
    , m_dayScreens(std::make_unique<DayScreens>(
          DayScreens::Services{m_api.get(), m_clock.get(), m_defaults.get(), nullptr, addFoodRow(),
                               [this](const std::optional<QString>& category, QObject* parent) {
                                   // m_health is declared after m_dayScreens and does not exist
                                   // yet at this point. Capturing `this` delays the read until a
                                   // list is asked for; copying the pointer now would read a
                                   // member not yet initialized.
                                   return m_health->makeTypeList(category, parent);
                               },
                               checkupFormModels()}))
    , m_screens(std::make_unique<ShellScreens>())
    , m_health(std::make_unique<HealthScreens>(m_api.get(), m_clock.get()))
    , m_chatScreens(std::make_unique<ChatScreens>(ChatScreens::Services{
          m_api.get(), m_clock.get(), m_defaults.get(), m_images.get(), m_decodedImages.get(),
          m_urlOpener.get(), addFoodRow(),
          [this] {
              // The two voice objects are made by buildVoice, near the end of the constructor, so
              // this may run only after that. Each call gives a new AppChatVoice over the same
              // shared coordinator and recorder store.
              return std::unique_ptr<ChatVoice>(
                  std::make_unique<AppChatVoice>(*m_realtimeVoice, *m_voiceRecorderStore));
          },
          [this](const std::optional<QString>& category, QObject* parent) {
              return m_health->makeTypeList(category, parent);
          },
          checkupFormModels()}))
    , m_weightHistory(std::make_unique<WeightHistoryStore>(m_api.get(), m_localCache.get()))
    , m_healthStore(std::make_unique<UnavailableHealthStore>())
    , m_healthKit(std::make_unique<HealthKitService>(m_healthStore.get()))
    , m_healthWeightSync(
          std::make_unique<HealthWeightSyncStore>(m_healthKit.get(), m_defaults.get()))
    , m_scaleTimers(std::make_unique<TimerScheduler>()) {
    // The weight history and the health services are declared after m_health, so they reach it
    // through setters here and below instead of its constructor.
    m_health->setWeightHistory(m_weightHistory.get());
    m_webAuthentication = std::make_unique<WebAuthenticationSession>(m_urlOpener.get());
    // Must follow the line that makes m_webAuthentication, whose pointer goes into the services;
    // the member is null until then.
    m_sheetScreens = std::make_unique<SheetScreens>(
        SheetScreens::Services{m_api.get(), m_webAuthentication.get(), m_network.get(),
                               m_clock.get(), defaultDriveOrigin(), defaultSheetsOrigin()});
    m_profileScreens =
        std::make_unique<ProfileScreens>(ProfileScreens::Services{m_api.get(), m_clock.get()});
    // Its demo factories capture `this` and look up m_chatScreens and the stores when called, so
    // it can run before the voice objects exist.
    fillOnboarding();
    m_health->setMutations(m_mutations.get());
    m_health->setHealth(m_healthKit.get(), m_healthWeightSync.get());
    {
        // The radio and the scale screens share the m_scaleTimers scheduler. That member is
        // declared before m_scaleScreens and so is destroyed after it.
        ScaleScreens::Services scale;
        scale.api = m_api.get();
        scale.mutations = m_mutations.get();
        scale.defaults = m_defaults.get();
        scale.clock = m_clock.get();
        scale.scheduler = m_scaleTimers.get();
        // The pace is in milliseconds and is passed whichever radio is named; the default of 3 *
        // 60 * 1000 is 180000, or three minutes.
        scale.radio =
            ScaleScreens::makeRadio(seams.scaleRadio, *m_scaleTimers, seams.simulatedScalePaceMs);
        m_scaleScreens = std::make_unique<ScaleScreens>(std::move(scale));
        // Sign-out clears the bindings through their store, so that it
        // forgets them too, and with them whatever the scales keep in memory
        // for the account.
        ScaleScreens* scales = m_scaleScreens.get();
        // The cache outlives the scale screens, since it is declared earlier, and keeps this raw
        // pointer. The destructor therefore empties the handler before any member goes.
        m_localCache->setScaleBindingsWipe([scales] { scales->forgetAccount(); });
    }
    // The order of these three calls matters for the last: fillScreens dereferences the scale,
    // sheet and profile screens, which are built in this body and not in the initializer list.
    buildVoice(seams);
    wireReminders();
    fillScreens();
    // m_analytics was constructed with this same default report path; keep the two in step, so
    // that both name one file.
    CrashReporter::install(CrashReporter::defaultReportPath(), UpdateLoader::defaultVersion());
    m_analytics->configure();
    // The current analytics and appearance are process-wide raw pointers that do not own their
    // object. They are installed last, once everything is built and analytics is configured.
    AnalyticsService::setCurrent(m_analytics.get());
    Appearance::setCurrent(m_appearance.get());
}

// This body runs while all members are still alive; afterwards they are destroyed in reverse order
// of declaration, the voice objects first. Anything that could call back into a member already
// gone has to be unhooked here.
AppServices::~AppServices() {
    m_localCache->setScaleBindingsWipe({});
    // Clears the process-wide pointers before the objects behind them are freed, so that code
    // running later finds null and not a dangling address.
    Appearance::setCurrent(nullptr);
    AnalyticsService::setCurrent(nullptr);
    CrashReporter::uninstall();
    // The handler uses m_notificationTaps through `this`, and that member is destroyed before
    // m_notifications. Without this, a late click could reach a deleted object.
    m_notifications->setResponseHandler({});
    // The name is set only when a seam gave a bus address. Qt keeps named connections in a
    // process-wide table, so the entry must be removed; the connection itself closes once the last
    // QDBusConnection referring to it is gone.
    if (!m_notificationBusName.isEmpty())
        QDBusConnection::disconnectFromBus(m_notificationBusName);
}

// Builds from the bottom up: input, session and scheduler, then the recorder, then its store, then
// the realtime coordinator, which hands failed recordings to that store. Needs m_api, m_auth and
// m_backgroundTasks, all made in the initializer list.
void AppServices::buildVoice(Seams& seams) {
    // The system's microphone loads the media plug-in on its first use, not
    // here: nothing asks for it before the user dictates.
    m_audioInput = seams.audioInput
                       ? std::move(seams.audioInput)
                       : std::unique_ptr<AudioInput>(std::make_unique<SystemAudioInput>());
    m_audioSession = std::make_unique<AudioSession>();
    m_audioInterruptions = std::make_unique<AudioInterruptions>();
    m_voiceScheduler = std::make_unique<TimerScheduler>();
    // No dictation of this process runs yet: unless another running
    // instance holds the folders, whatever recordings and upload bodies are
    // there were left by a quit or a crash.
    m_voiceFolders = VoiceFiles::sweepLeftovers();
    // Made after the sweep above, so no recording of this process can be among the files that the
    // sweep treats as leftovers.
    m_voiceRecorder = std::make_unique<VoiceRecorder>(*m_audioInput, *m_audioSession);
    APIClient* api = m_api.get();
    // The transcription closure copies the API pointer instead of capturing `this`; m_api is
    // declared long before the store and outlives it.
    m_voiceRecorderStore = std::make_unique<VoiceRecorderStore>(VoiceRecorderStore::Services{
        m_voiceRecorder.get(), [api](QUrl url) { return transcribeRecording(*api, url); },
        m_clock.get(), m_voiceScheduler.get(), m_audioInterruptions.get()});
    RealtimeVoiceCoordinator::Services voice;
    voice.api = api;
    voice.input = m_audioInput.get();
    // An empty seam origin selects the address compiled in through KOLVANE_REALTIME_ORIGIN.
    voice.settings.origin = seams.realtimeOrigin.isEmpty()
                                ? QUrl(QStringLiteral(KOLVANE_REALTIME_ORIGIN))
                                : seams.realtimeOrigin;
    voice.settings.keyPrefix = QStringLiteral(KOLVANE_REALTIME_KEY_PREFIX);
    voice.scheduler = m_voiceScheduler.get();
    voice.background = m_backgroundTasks.get();
    // A dictation whose transcription failed waits in the push-to-talk store,
    // where the chat's "Couldn't transcribe" notice retries or drops it.
    VoiceRecorderStore* recorderStore = m_voiceRecorderStore.get();
    // Holding the store by raw pointer is sound because m_realtimeVoice is declared after
    // m_voiceRecorderStore and is destroyed first.
    voice.keepFailedRecording = [recorderStore](QUrl url) {
        recorderStore->keepFailedTranscription(url);
    };
    m_realtimeVoice = std::make_unique<RealtimeVoiceCoordinator>(std::move(voice));

    // A dictation under way when the account signs out is that account's:
    // it stops, and its words, a transcription still on its way or a failed
    // one kept for a retry reach no chat screen of the next account.
    AuthCoordinator* auth = m_auth.get();
    RealtimeVoiceCoordinator* realtime = m_realtimeVoice.get();
    // The lambda keeps its own copy of whether the account was signed in, seeded with the state at
    // this moment. With the coordinator as context object, Qt drops the connection when the
    // coordinator is destroyed, which happens before the recorder store goes.
    QObject::connect(auth, &AuthCoordinator::stateChanged, realtime,
                     [auth, realtime, recorderStore,
                      signedIn = auth->state().is(AuthState::Case::signedIn)]() mutable {
                         const bool now = auth->state().is(AuthState::Case::signedIn);
                         // Acts only on the step from signed in to anything else. If signedIn was
                         // true and now is false, the exchange returns true and the block runs; a
                         // second change while signed out returns false and does nothing, as does
                         // signed in to signed in.
                         if (std::exchange(signedIn, now) && !now) {
                             // The coordinator is stopped before the store because it can pass a
                             // failed recording to the store; clearing the store last leaves less
                             // chance for such a one to stay behind.
                             realtime->cancel();
                             recorderStore->cancel();
                             recorderStore->clearTranscription();
                         }
                     });
}

// Closes links that the constructors could not make, since the scheduler is built from the
// settings store and the settings store in turn has to call the scheduler.
void AppServices::wireReminders() {
    RemindersSettingsStore* settings = m_remindersSettings.get();
    ReminderScheduler* scheduler = m_reminderScheduler.get();
    settings->setReconcile([scheduler] { return scheduler->reconcile(); });
    // A click on a notice: its draft for the composer, then the window comes
    // forward.
    m_notifications->setResponseHandler([this](const UserNotificationResponse& response) {
        // The tap is handled before the window's handler runs, so the draft is already there when
        // the window comes forward. That handler is optional and is tested, because calling an
        // empty std::function throws.
        m_notificationTaps->handleTap(response.identifier);
        if (m_onNotificationClicked)
            m_onNotificationClicked();
    });
    // The next account must not inherit this one's day.
    AuthCoordinator* auth = m_auth.get();
    // Unlike the voice handler, this keeps no earlier state: each change that finds the account
    // signed out clears the day, and a repeated clear is expected.
    QObject::connect(auth, &AuthCoordinator::stateChanged, scheduler, [auth, scheduler] {
        if (auth->state().is(AuthState::Case::signedOut))
            scheduler->clearLastSeenDayState();
    });
}

// Collects the funnel's services, then moves them into OnboardingScreens. The closures stored here
// run later, when the demo or a funnel step asks for something, and so may refer to members
// through `this`.
void AppServices::fillOnboarding() {
    OnboardingScreens::Services onboarding;
    onboarding.coordinator = m_onboarding.get();
    onboarding.auth = m_auth.get();
    onboarding.demo.auth = m_auth.get();
    onboarding.demo.guest = m_guest.get();
    onboarding.demo.app = m_appStore.get();
    // QLocale gives a language and territory joined by an underscore, such as "en_US".
    onboarding.demo.locale = QLocale::system().name();
    // The demo's chat screen: the standalone screen over the demo's stores,
    // with the app state as its host.
    onboarding.demo.makeChatScreen = [this](ChatStreamingStore& chat, DayStateStore& dayState,
                                            ChatScreenModel::Options options) {
        // The host starts without a parent because the screen model needs it in order to be built,
        // and the model is what will own it.
        auto* host = new AppChatScreenHost(m_appStore.get(), m_clock.get());
        std::unique_ptr<ChatScreenModel> screen =
            m_chatScreens->makeScreenModel({&chat, host, &dayState}, std::move(options));
        // From here the screen owns the host. Qt deletes children in the QObject base destructor,
        // so the host is still valid while the screen model's own destructor runs.
        host->setParent(screen.get());
        return screen;
    };
    // The demo has no shell chat, hence the null where fillScreens passes the shell's. No
    // reference to the host is kept here, so its lifetime is up to the caller.
    onboarding.demo.makeDayHost = [this]() -> DayScreenHost* {
        return new AppDayScreenHost(m_appStore.get(), nullptr);
    };
    // The demo's own stores: no sign-out handler, the guest's token.
    onboarding.makeChatStore = [this] { return makeChatStreamingStore(); };
    // Both demo stores come from the plain factories, without the connections that makeShellStores
    // adds between chat, day and sheet.
    onboarding.makeDayStateStore = [this] { return makeDayStateStore(); };
    onboarding.notifications = m_notificationAuthorization.get();
    ReminderScheduler* scheduler = m_reminderScheduler.get();
    onboarding.reconcile = [scheduler] { return scheduler->reconcile(); };
    m_onboardingScreens = std::make_unique<OnboardingScreens>(std::move(onboarding));
    // Every user sign-in forgets the stored funnel position; the window's
    // funnel keeps its own and saves it again with its next move.
    m_auth->setClearOnboardingState([defaults = m_defaults.get(), clock = m_clock.get()] {
        // A temporary store is enough, as it works on the shared user defaults and not on state of
        // its own.
        OnboardingStateStore(*defaults, *clock).clear();
    });
}

// Defined here because converting AnalyticsClient to its AnalyticsService base needs the complete
// type, which the header does not include.
AnalyticsService& AppServices::analytics() {
    return *m_analytics;
}

// Called from the initializer list before m_health exists, so the factory captures `this` and
// reads m_health at each call. Copying the pointer here would break the day screens' forms.
CheckupFormModelFactory AppServices::checkupFormModels() {
    return [this](DayStateStore* dayState, const QString& date, std::optional<QString> slotKey,
                  std::function<void()> onSaved) {
        return m_health->makeCheckupForm(dayState, date, std::move(slotKey), std::move(onSaved),
                                         nullptr);
    };
}

// Copies the food screens' pointer at once, unlike checkupFormModels, so it must be called after
// m_foodScreens is built. The header declares that member ahead of the day and chat screens, whose
// services call this.
AddFoodRowFactory AppServices::addFoodRow() {
    FoodScreens* food = m_foodScreens.get();
    return [food](const QString& date, const QString& mealType, std::function<void()> onAdded,
                  QWidget* parent) -> QWidget* {
        // The parent widget, if there is one, owns the row; with a null parent the caller must
        // delete it.
        auto* row = new InlineAddFoodRow({date, mealType}, {food, nullptr}, parent);
        // An empty callback is left unconnected, because calling it on commit would throw. The row
        // is also the context object, so the connection ends with it.
        if (onAdded)
            QObject::connect(row, &InlineAddFoodRow::committed, row, std::move(onAdded));
        return row;
    };
}

void AppServices::fillScreens() {
    // Each area registers its own screens; the account sheet, which hosts the
    // others' sections, comes last.
    const auto scaleEntry = scaleEntryBuilder(*m_scaleScreens);
    // The root makes the hosts through which the chat's and the day's screens
    // reach the app state and the shell's chat.
    const Clock* clock = m_clock.get();
    setupChatScreens(*m_screens, {m_chatScreens.get(), clock,
                                  [clock](const ShellHostContext& context) -> ChatScreenHost* {
                                      return new AppChatScreenHost(&context.app, clock);
                                  }});
    setupDayScreens(*m_screens, {m_dayScreens.get(),
                                 [](const ShellHostContext& context) -> DayScreenHost* {
                                     // The context is used only while the host is being made; the
                                     // host is given the addresses of the app state and the chat,
                                     // which must therefore outlive it.
                                     return new AppDayScreenHost(&context.app, &context.chat);
                                 },
                                 m_health.get(), scaleEntry, &coachSheetLinked});
    // Availability is asked once, while the screens are registered, so a later change of it is not
    // passed on from here.
    setupHealthScreens(*m_screens, {m_health.get(), scaleEntry, m_healthKit->isHealthAvailable()});
    // A food change bumps the shared mutation signal, which makes each shown day store reload its
    // day.
    setupFoodScreens(*m_screens, *m_foodScreens,
                     [mutations = m_mutations.get()] { mutations->bump(); });
    setupProfileScreens(*m_screens, *m_profileScreens);
    setupScaleScreens(*m_screens, *m_scaleScreens);
    setupReminderScreens(*m_screens, *m_reminderScreens);
    setupSheetScreens(*m_screens, *m_sheetScreens);
    setupDrawerScreens(*m_screens, {m_chatHistory.get(), m_mutations.get(), m_defaults.get(),
                                    m_clock.get(), m_alternateIcons.get()});
    setupAccountScreens(*m_screens,
                        {m_api.get(), m_defaults.get(), m_urlOpener.get(), m_clock.get()});
}

QUrl AppServices::defaultDriveOrigin() {
    return QUrl(QStringLiteral("https://www.googleapis.com"));
}

QUrl AppServices::defaultSheetsOrigin() {
    return QUrl(QStringLiteral("https://docs.google.com"));
}

// Replaces the default origins given to the sheet screens in the constructor.
void AppServices::setGoogleOrigins(const QUrl& driveOrigin, const QUrl& sheetsOrigin) {
    m_sheetScreens->setOrigins(driveOrigin, sheetsOrigin);
}

std::unique_ptr<MentorSheetStore> AppServices::makeMentorSheetStore(QObject* parent) {
    return m_sheetScreens->makeStore(parent);
}

void AppServices::loadPlugins() {
    CacheStore::loadDriver();
}

QUrl AppServices::defaultBackendOrigin() {
    return QUrl(QStringLiteral(KOLVANE_BACKEND_ORIGIN));
}

// Destroys the previous checker, so a pointer obtained earlier from updateChecker() must not be
// used after this call.
void AppServices::setUpdateChecker(std::unique_ptr<UpdateChecker> checker) {
    m_updateChecker = std::move(checker);
}

// Each call makes a separate store over the shared API, cache and signal. If a parent is given,
// release or destroy the returned pointer before the parent goes, since Qt deletes children as
// well.
std::unique_ptr<DayStateStore> AppServices::makeDayStateStore(QObject* parent) {
    return std::make_unique<DayStateStore>(m_api.get(), m_dayStateCache.get(), m_mutations.get(),
                                           m_reminderScheduler.get(), parent);
}

// The connections below use raw pointers taken from the unique_ptrs. Returning the struct moves
// ownership but not the heap objects, so those pointers stay valid.
ShellStores AppServices::makeShellStores() {
    ShellStores stores;
    stores.chat = makeChatStreamingStore();
    stores.dayState = makeDayStateStore();
    stores.mentorSheet = makeMentorSheetStore();
    stores.coachMarks = std::make_unique<CoachMarkStore>(*m_defaults);
    // Lent, not made for the shell: this one store belongs to AppServices and is the same for
    // every shell.
    stores.healthSync = m_healthWeightSync.get();
    // What changes the day reaches its store directly. A route that reports
    // a change of history (a saved plan, an uploaded weigh-in) bumps the
    // mutation signal, on which the store reloads its day by itself; a tool,
    // the assistant's or a card's, reaches the day store's one rule for
    // reloading after tools here, whether or not a shell shows the chat.
    DayStateStore* day = stores.dayState.get();
    AppStore* app = m_appStore.get();
    ChatStreamingStore* chat = stores.chat.get();
    // The day store is the context object, so the link ends when either store is destroyed. The
    // current date is read when the signal arrives, which keeps it right for a shell left open
    // past midnight.
    QObject::connect(chat, &ChatStreamingStore::onAssistantToolCompleted, day,
                     [day, app](const QString& toolName, const QString& date) {
                         day->refreshAfterTools({toolName}, date, app->currentDate());
                     });
    QObject::connect(chat, &ChatStreamingStore::onAssistantToolsReconciled, day,
                     [day, app](const QSet<QString>& toolNames, const QString& date) {
                         day->refreshAfterTools(toolNames, date, app->currentDate());
                     });
    // The day shows the coach sheet's sync line and the targets the sheet
    // suggests; their routes report no change of history, so a change of the
    // link (an activation, a sync, a removal) loads the shown day again. The
    // first status read is no change.
    MentorSheetStore* sheet = stores.mentorSheet.get();
    QObject::connect(sheet, &MentorSheetStore::statusChanged, day,
                     [day, sheet, known = false]() mutable {
                         // Takes the old value before updating it, so the first signal that
                         // carries a status gives changed = false and sets known = true; the next
                         // gives changed = true and reloads. Once set, known stays true, so losing
                         // the status later still counts as a change.
                         const bool changed = known;
                         known = known || sheet->status().has_value();
                         // With no day loaded yet there is nothing to refresh, and dereferencing
                         // the empty optional would be invalid.
                         if (changed && day->loadedDate())
                             day->load(*day->loadedDate());
                     });
    return stores;
}

std::unique_ptr<ChatStreamingStore> AppServices::makeChatStreamingStore(QObject* parent) {
    ChatStreamingStore::Services services;
    services.client = m_chatClient.get();
    services.api = m_api.get();
    services.cache = m_chatCache.get();
    services.images = m_images.get();
    services.mutations = m_mutations.get();
    services.backgroundTasks = m_backgroundTasks.get();
    services.appState = m_appState.get();
    services.notifications = m_notifications.get();
    services.clock = m_clock.get();
    auto store = std::make_unique<ChatStreamingStore>(services, parent);
    // Once a turn has ended and what its end sets off (the answer's row
    // measured and drawn finished, the day reloaded) has passed, the pages
    // its streaming freed go back: a long answer would otherwise leave the
    // app holding several times its text.
    auto* rest = new QTimer(store.get());
    // One shot of one second, restarted by each end of a turn. If a turn ends at 0 s and another
    // starts at 0.4 s, the timer is stopped; when that one ends at 5 s, the pages are returned at
    // about 6 s.
    rest->setSingleShot(true);
    rest->setInterval(std::chrono::seconds(1));
    QObject::connect(rest, &QTimer::timeout, rest, [] { returnFreedPages(); });
    const ChatTurnRunner* turns = &store->turns();
    // A set streaming date means a turn is running, so the release waits; an empty one means it
    // has ended and the countdown begins. The timer is a child of the store and the context of
    // this connection, so it goes with the store.
    QObject::connect(turns, &ChatTurnRunner::streamingDateChanged, rest, [turns, rest] {
        if (turns->streamingDate())
            rest->stop();
        else
            rest->start();
    });
    return store;
}
