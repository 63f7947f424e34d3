#include "app/AppServices.h"

#include "app/AppChatVoice.h"
#include "app/AppIconMatchDisclaimer.h"
#include "app/NotificationCenterDelegate.h"
#include "app/UpdateChecker.h"
#include "app/UpdateLoader.h"
#include "app/state/AppStore.h"
#include "app/views/AccountSheet.h"
#include "app/views/ShellScreens.h"
#include "auth/AuthCoordinator.h"
#include "auth/AuthScreens.h"
#include "auth/GuestSessionStore.h"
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
#include "chat/ChatVoice.h"
#include "chat/views/AppChatScreenHost.h"
#include "chat/views/ChatDrawerView.h"
#include "chat/views/ChatSheetView.h"
#include "chat/views/ChatView.h"
#include "day/DayScreens.h"
#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayBodyView.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/MyDayEditorSheet.h"
#include "day/views/WeekView.h"
#include "food/FoodScreens.h"
#include "food/views/DepthCaptureView.h"
#include "food/views/EstimateFlowView.h"
#include "food/views/InlineAddFoodRow.h"
#include "health/CheckupFieldConfigModel.h"
#include "health/CheckupFormModel.h"
#include "health/HealthKitService.h"
#include "health/HealthScreens.h"
#include "health/HealthWeightSyncStore.h"
#include "health/TrainingPickerModel.h"
#include "health/WeightHistoryStore.h"
#include "health/WeightQuickLogModel.h"
#include "health/views/AppleHealthSyncSection.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/WeightMiniTrendCard.h"
#include "health/views/WeightQuickLogSheet.h"
#include "health/views/WeightTrendRow.h"
#include "health/views/WeightTrendView.h"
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
#include "platform/NotificationPermissionPrompt.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/WebAuthenticationSession.h"
#include "profile/EditProfileModel.h"
#include "profile/EditTargetsModel.h"
#include "profile/MemoriesModel.h"
#include "profile/ProfileScreens.h"
#include "profile/views/EditProfileView.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/MemoriesView.h"
#include "reminders/NotificationAuthorizationStore.h"
#include "reminders/ReminderScheduler.h"
#include "reminders/ReminderScreens.h"
#include "reminders/RemindersSettingsStore.h"
#include "reminders/views/NotificationPermissionQuestion.h"
#include "reminders/views/RemindersSection.h"
#include "scale/ScaleBindingStore.h"
#include "scale/ScaleEntryLinkModel.h"
#include "scale/ScaleRadio.h"
#include "scale/ScaleScreens.h"
#include "scale/ScalesSectionModel.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScalesSection.h"
#include "sheets/MentorSheetSectionModel.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SheetScreens.h"
#include "sheets/views/MentorSheetSection.h"
#include "ui/Appearance.h"
#include "voice/AudioSession.h"
#include "voice/QtAudioInput.h"
#include "voice/RealtimeVoiceCoordinator.h"
#include "voice/VoiceFiles.h"
#include "voice/VoiceRecorder.h"
#include "voice/VoiceRecorderStore.h"

#include <QAudioDevice>
#include <QDBusConnection>
#include <QDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QMediaDevices>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

namespace {

// The notification centre on the session bus, or on the tests' own bus.
std::unique_ptr<UserNotificationCenter>
makeNotificationCenter(const AppServices::Seams& seams, const QString& busName, const Clock& clock,
                       const AppStateProvider& appState, UserDefaults& defaults,
                       NotificationPermissionPrompt& prompt) {
    DesktopNotificationCenter::Options options;
    if (!busName.isEmpty())
        options.bus = QDBusConnection::connectToBus(seams.notificationBusAddress, busName);
    options.clock = &clock;
    options.appState = &appState;
    options.defaults = &defaults;
    options.pendingFile = DesktopNotificationCenter::defaultPendingFile();
    options.prompt = &prompt;
    if (seams.notificationTickMs > 0)
        options.longestWait = std::chrono::milliseconds(seams.notificationTickMs);
    return std::make_unique<DesktopNotificationCenter>(std::move(options));
}

} // namespace

AppServices::Seams::Seams() = default;
AppServices::Seams::Seams(Seams&&) noexcept = default;
AppServices::Seams::~Seams() = default;

AppServices::AppServices(const QUrl& backendOrigin)
    : AppServices(backendOrigin, Seams()) {}

AppServices::AppServices(const QUrl& backendOrigin, Seams seams)
    : m_backendOrigin(backendOrigin)
    , m_clock(seams.clock ? std::move(seams.clock) : std::make_unique<SystemClock>())
    , m_defaults(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()))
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
                                    m_images.get(), m_clock.get()}))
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
    , m_appearance(std::make_unique<Appearance>())
    , m_authScreens(std::make_unique<AuthScreens>(m_auth.get(), m_clock.get()))
    , m_dayScreens(std::make_unique<DayScreens>(
          DayScreens::Services{m_api.get(), m_clock.get(), m_defaults.get(), nullptr, addFoodRow(),
                               [this](const std::optional<QString>& category, QObject* parent) {
                                   return m_health->makeTypeList(category, parent);
                               },
                               checkupFormModels()}))
    , m_screens(std::make_unique<ShellScreens>())
    , m_health(std::make_unique<HealthScreens>(m_api.get(), m_clock.get()))
    , m_chatScreens(std::make_unique<ChatScreens>(ChatScreens::Services{
          m_api.get(), m_clock.get(), m_defaults.get(), m_images.get(), m_decodedImages.get(),
          m_urlOpener.get(), addFoodRow(),
          [this] {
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
    m_health->setWeightHistory(m_weightHistory.get());
    m_webAuthentication = std::make_unique<WebAuthenticationSession>(m_urlOpener.get());
    m_sheetScreens = std::make_unique<SheetScreens>(
        SheetScreens::Services{m_api.get(), m_webAuthentication.get(), m_network.get(),
                               m_clock.get(), defaultDriveOrigin(), defaultSheetsOrigin()});
    m_profileScreens =
        std::make_unique<ProfileScreens>(ProfileScreens::Services{m_api.get(), m_clock.get()});
    fillOnboarding();
    m_health->setMutations(m_mutations.get());
    m_health->setHealth(m_healthKit.get(), m_healthWeightSync.get());
    {
        ScaleScreens::Services scale;
        scale.api = m_api.get();
        scale.mutations = m_mutations.get();
        scale.defaults = m_defaults.get();
        scale.clock = m_clock.get();
        scale.scheduler = m_scaleTimers.get();
        scale.radio =
            ScaleScreens::makeRadio(seams.scaleRadio, *m_scaleTimers, seams.simulatedScalePaceMs);
        m_scaleScreens = std::make_unique<ScaleScreens>(std::move(scale));
        // Sign-out clears the bindings through their store, so that it
        // forgets them too, and with them whatever the scales keep in memory
        // for the account.
        ScaleScreens* scales = m_scaleScreens.get();
        m_localCache->setScaleBindingsWipe([scales] { scales->forgetAccount(); });
    }
    buildVoice(seams);
    wireReminders();
    fillScreens();
    CrashReporter::install(CrashReporter::defaultReportPath(), UpdateLoader::defaultVersion());
    m_analytics->configure();
    AnalyticsService::setCurrent(m_analytics.get());
    Appearance::setCurrent(m_appearance.get());
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(AppIconMatchDisclaimer::appIcon());
}

AppServices::~AppServices() {
    m_localCache->setScaleBindingsWipe({});
    Appearance::setCurrent(nullptr);
    AnalyticsService::setCurrent(nullptr);
    CrashReporter::uninstall();
    m_notifications->setResponseHandler({});
    if (!m_notificationBusName.isEmpty())
        QDBusConnection::disconnectFromBus(m_notificationBusName);
}

void AppServices::buildVoice(Seams& seams) {
    m_audioInput = seams.audioInput ? std::move(seams.audioInput)
                                    : std::unique_ptr<AudioInput>(std::make_unique<QtAudioInput>());
    m_audioSession = std::make_unique<AudioSession>();
    m_audioInterruptions = std::make_unique<AudioInterruptions>();
    m_voiceScheduler = std::make_unique<TimerScheduler>();
    // No dictation runs yet: whatever recordings and upload bodies are
    // there were left by a quit or a crash.
    VoiceFiles::sweepLeftovers();
    m_voiceRecorder = std::make_unique<VoiceRecorder>(*m_audioInput, *m_audioSession);
    APIClient* api = m_api.get();
    m_voiceRecorderStore = std::make_unique<VoiceRecorderStore>(VoiceRecorderStore::Services{
        m_voiceRecorder.get(), [api](QUrl url) { return transcribeRecording(*api, url); },
        m_clock.get(), m_voiceScheduler.get(), m_audioInterruptions.get()});
    RealtimeVoiceCoordinator::Services voice;
    voice.api = api;
    voice.input = m_audioInput.get();
    voice.settings.origin = seams.realtimeOrigin.isEmpty()
                                ? QUrl(QStringLiteral(KOLVANE_REALTIME_ORIGIN))
                                : seams.realtimeOrigin;
    voice.settings.keyPrefix = QStringLiteral(KOLVANE_REALTIME_KEY_PREFIX);
    voice.scheduler = m_voiceScheduler.get();
    voice.background = m_backgroundTasks.get();
    // A dictation whose transcription failed waits in the push-to-talk store,
    // where the chat's "Couldn't transcribe" notice retries or drops it.
    VoiceRecorderStore* recorderStore = m_voiceRecorderStore.get();
    voice.keepFailedRecording = [recorderStore](QUrl url) {
        recorderStore->keepFailedTranscription(url);
    };
    m_realtimeVoice = std::make_unique<RealtimeVoiceCoordinator>(std::move(voice));
}

void AppServices::wireReminders() {
    RemindersSettingsStore* settings = m_remindersSettings.get();
    ReminderScheduler* scheduler = m_reminderScheduler.get();
    settings->setReconcile([scheduler] { return scheduler->reconcile(); });
    // A click on a notice: its draft for the composer, then the window comes
    // forward.
    m_notifications->setResponseHandler([this](const UserNotificationResponse& response) {
        m_notificationTaps->handleTap(response.identifier);
        if (m_onNotificationClicked)
            m_onNotificationClicked();
    });
    // The next account must not inherit this one's day.
    AuthCoordinator* auth = m_auth.get();
    QObject::connect(auth, &AuthCoordinator::stateChanged, scheduler, [auth, scheduler] {
        if (auth->state().is(AuthState::Case::signedOut))
            scheduler->clearLastSeenDayState();
    });
}

void AppServices::fillOnboarding() {
    OnboardingScreens::Services onboarding;
    onboarding.coordinator = m_onboarding.get();
    onboarding.auth = m_auth.get();
    onboarding.demo.auth = m_auth.get();
    onboarding.demo.guest = m_guest.get();
    onboarding.demo.app = m_appStore.get();
    onboarding.demo.locale = QLocale::system().name();
    // The demo's chat screen: the standalone screen over the demo's stores,
    // with the app state as its host.
    onboarding.demo.makeChatScreen = [this](ChatStreamingStore& chat, DayStateStore& dayState,
                                            ChatScreenModel::Options options) {
        auto* host = new AppChatScreenHost(m_appStore.get(), m_clock.get());
        std::unique_ptr<ChatScreenModel> screen =
            m_chatScreens->makeScreenModel({&chat, host, &dayState}, std::move(options));
        host->setParent(screen.get());
        return screen;
    };
    // The demo's own stores: no sign-out handler, the guest's token.
    onboarding.makeChatStore = [this] { return makeChatStreamingStore(); };
    onboarding.makeDayStateStore = [this] { return makeDayStateStore(); };
    onboarding.notifications = m_notificationAuthorization.get();
    ReminderScheduler* scheduler = m_reminderScheduler.get();
    onboarding.reconcile = [scheduler] { return scheduler->reconcile(); };
    m_onboardingScreens = std::make_unique<OnboardingScreens>(std::move(onboarding));
    // Every user sign-in forgets the stored funnel position; the window's
    // funnel keeps its own and saves it again with its next move.
    m_auth->setClearOnboardingState([defaults = m_defaults.get(), clock = m_clock.get()] {
        OnboardingStateStore(*defaults, *clock).clear();
    });
}

AnalyticsService& AppServices::analytics() {
    return *m_analytics;
}

CheckupFormModelFactory AppServices::checkupFormModels() {
    return [this](DayStateStore* dayState, const QString& date, std::optional<QString> slotKey,
                  std::function<void()> onSaved) {
        return m_health->makeCheckupForm(dayState, date, std::move(slotKey), std::move(onSaved),
                                         nullptr);
    };
}

AddFoodRowFactory AppServices::addFoodRow() {
    FoodScreens* food = m_foodScreens.get();
    return [food](const QString& date, const QString& mealType, std::function<void()> onAdded,
                  QWidget* parent) -> QWidget* {
        return new InlineAddFoodRow({date, mealType, std::move(onAdded)}, {food, nullptr}, parent);
    };
}

void AppServices::fillScreens() {
    // The day's training sheet; its model stays until a save still waiting or
    // running when the sheet closes has ended.
    m_screens->set<TrainingPickerSheet>([this](const ShellContext& context,
                                               QWidget* parent) -> QWidget* {
        TrainingPickerModel* model = m_health->makeTrainingPicker(&context.dayState, context.date,
                                                                  context.reloadViewedDay, nullptr);
        auto* view = new TrainingPickerSheet(model, parent);
        QObject::connect(view, &QObject::destroyed, model, &TrainingPickerModel::release);
        return view;
    });
    m_screens->set<WeightQuickLogSheet>([this](const ShellContext& context,
                                               QWidget* parent) -> QWidget* {
        WeightQuickLogModel* model = m_health->makeWeightQuickLog(&context.dayState, context.date,
                                                                  context.reloadViewedDay, nullptr);
        auto* card =
            new WeightMiniTrendCard(m_health->makeWeightMiniTrend(&context.dayState, nullptr));
        // The card opens the full trend in a sheet of its own over the log.
        DayStateStore* dayState = &context.dayState;
        QObject::connect(card, &WeightMiniTrendCard::opened, card, [this, card, dayState] {
            auto* dialog = new QDialog(card->window());
            dialog->setObjectName(QStringLiteral("WeightTrendSheet"));
            dialog->setWindowTitle(QObject::tr("Weight Trend"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            auto* layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view =
                new WeightTrendView(m_health->makeWeightTrend(dayState, nullptr), true, dialog);
            layout->addWidget(view);
            QObject::connect(view, &WeightTrendView::closeRequested, dialog, &QDialog::close);
            dialog->resize(560, 760);
            dialog->open();
        });
        auto* sheet = new WeightQuickLogSheet(model, card, parent);
        sheet->setScaleEntry(new ScaleEntryLink(
            m_scaleScreens->makeEntryLink([model](double kg) { model->applyScaleWeight(kg); }),
            /*compact=*/true));
        return sheet;
    });
    m_screens->set<ChatDrawerView>(
        [this](const ShellContext& context, QWidget* parent) -> QWidget* {
            ChatDrawerModel::Stores stores{
                &context.app,      &context.chat,       &context.auth,
                &context.dayState, m_chatHistory.get(), m_mutations.get(),
                m_defaults.get(),  m_clock.get(),       m_alternateIcons.get()};
            return new ChatDrawerView(std::make_unique<ChatDrawerModel>(stores), parent);
        });
    m_screens->set<DayBodyView>([this](const ShellContext& context, QWidget* parent) -> QWidget* {
        return new DayBodyView(&context.chat, &context.app, &context.dayState, context.coachMarks,
                               false, *m_dayScreens, parent);
    });
    m_screens->set<WeekView>([this](const ShellContext& context, QWidget* parent) -> QWidget* {
        AppStore* app = &context.app;
        auto* view = new WeekView(m_dayScreens->weekView(app->currentDate()), parent);
        QObject::connect(view, &WeekView::closeRequested, app,
                         [app] { app->setWeekViewOpen(false); });
        return view;
    });
    m_screens->set<CheckupFormSheet>(
        [this](const ShellContext& context, QWidget* parent) -> QWidget* {
            CheckupFormSheet::Fields fields{context.date, context.app.checkupSlotKey(),
                                            context.app.checkupSlotName(), context.reloadViewedDay,
                                            std::nullopt};
            CheckupFormModel* model = m_health->makeCheckupForm(
                &context.dayState, fields.date, fields.slotKey, fields.onSaved, nullptr);
            fields.scaleEntry = [this](std::function<void(double)> onWeightSaved) -> QWidget* {
                return new ScaleEntryLink(m_scaleScreens->makeEntryLink(std::move(onWeightSaved)),
                                          /*compact=*/true);
            };
            return new CheckupFormSheet(fields, model, parent);
        });
    m_screens->set<DayStructureSetupSheet>(
        [this](const ShellContext& context, QWidget* parent) -> QWidget* {
            return new DayStructureSetupSheet(
                m_dayScreens->daySetup(&context.dayState, context.reloadViewedDay), *m_dayScreens,
                parent);
        });
    m_screens->set<MyDayEditorSheet>([this](const ShellContext& context,
                                            QWidget* parent) -> QWidget* {
        // "Set up from my plan" closes the editor and opens the set-up sheet;
        // a plan with an entry counts as a plan.
        MyDayEditorModel::Inputs inputs;
        inputs.onStructureChanged = context.reloadViewedDay;
        const std::optional<DayState>& state = context.dayState.state();
        inputs.hasPlan = state && state->plan && !state->plan->entries.isEmpty();
        // Training types map to sheet columns once a coach sheet is linked.
        if (const MentorSheetStore* sheet = context.mentorSheet; sheet && sheet->status())
            inputs.sheetConnected = sheet->status()->connected && sheet->status()->hasFile;
        AppStore* app = &context.app;
        inputs.onSetupFromPlan = [app] {
            app->setMyDaySheetOpen(false);
            app->setDaySetupSheetOpen(true);
        };
        ManageTrainingTypesModel* types =
            m_health->makeManageTypes(inputs.sheetConnected, inputs.onStructureChanged, nullptr);
        return new MyDayEditorSheet(m_dayScreens->myDayEditor(std::move(inputs)), types, parent);
    });
    m_screens->set<ChatSheetView>([this](const ShellContext& context, QWidget* parent) -> QWidget* {
        auto* host = new AppChatScreenHost(&context.app, m_clock.get());
        const ChatScreens::Stores stores{&context.chat, host, &context.dayState};
        auto* view = new ChatView(m_chatScreens->makeScreenModel(stores));
        host->setParent(view);
        // The desktop shell shows the chat in its own column.
        return new ChatSheetView(&context.chat, &context.app, *m_clock, view,
                                 /*embeddedInColumn=*/true, parent);
    });
    // The food-estimate flow for the viewed day. A confirm for that day
    // reloads it; one for another day refreshes that day quietly.
    m_screens->set<EstimateFlowScreen>([this](const ShellContext& context,
                                              QWidget* parent) -> QWidget* {
        AppStore* app = &context.app;
        const QString viewed = app->currentDate();
        QPointer<DayStateStore> dayState(&context.dayState);
        std::function<void()> reload = context.reloadViewedDay;
        EstimateFoodStore* store = m_foodScreens->makeEstimateStore(
            viewed, [viewed, dayState, reload](const QString& date) {
                // The shell's day store stands for the shell: once it is
                // gone, a late confirm reloads nothing.
                if (!dayState)
                    return;
                if (date == viewed) {
                    if (reload)
                        reload();
                } else {
                    dayState->revalidateSilently(date);
                }
            });
        // The depth capture the input screen can cover itself with; no
        // control opens it, as no device here measures depth.
        EstimateInputView::Hosted hosted;
        FoodScreens* food = m_foodScreens.get();
        hosted.depthCapture = [food](std::function<void(double, double)> onUse,
                                     std::function<void()> onCancel,
                                     QWidget* presenter) -> QWidget* {
            std::unique_ptr<DepthCaptureModel> model = food->makeDepthCapture();
            QObject::connect(model.get(), &DepthCaptureModel::used, presenter,
                             [onUse](double grams, double volumeMl) { onUse(grams, volumeMl); });
            QObject::connect(model.get(), &DepthCaptureModel::cancelled, presenter,
                             [onCancel] { onCancel(); });
            return DepthCaptureView::present(std::move(model), presenter);
        };
        auto* view = new EstimateFlowView(store, std::move(hosted), parent);
        QObject::connect(view, &EstimateFlowView::closeRequested, app,
                         [app] { app->setEstimateSheetOpen(false); });
        return view;
    });
    // The chat header's calories open the targets editor for the viewed day;
    // a save reloads that day.
    m_screens->set<EditTargetsScreen>([this](const ShellContext& context,
                                             QWidget* parent) -> QWidget* {
        AppStore* app = &context.app;
        auto* sheet = new EditTargetsSheet(
            m_profileScreens->editTargets(&context.dayState, context.date, context.reloadViewedDay),
            parent);
        QObject::connect(sheet, &EditTargetsSheet::closeRequested, app,
                         [app] { app->setTargetsSheetOpen(false); });
        return sheet;
    });
    m_screens->set<AccountSheet>([this](const ShellContext& context, QWidget* parent) -> QWidget* {
        AccountSheetModel::Collaborators collaborators;
        collaborators.auth = &context.auth;
        collaborators.api = m_api.get();
        collaborators.dayState = &context.dayState;
        collaborators.defaults = m_defaults.get();
        collaborators.opener = m_urlOpener.get();
        collaborators.clock = m_clock.get();
        AppStore* app = &context.app;
        AccountSheetModel::AppHooks hooks;
        hooks.currentDate = [app] { return app->currentDate(); };
        hooks.openFoodEstimate = [app] { app->setEstimateSheetOpen(true); };
        hooks.openMyDay = [app] { app->setMyDaySheetOpen(true); };
        AccountSheet::Hosted hosted;
        if (MentorSheetStore* store = context.mentorSheet) {
            hosted.mentorSheet = [this, store](std::function<void(const QUrl&)> onOpenSheet) {
                auto* section = new MentorSheetSection(m_sheetScreens->sectionModel(store));
                QObject::connect(section, &MentorSheetSection::openSheetRequested, section,
                                 std::move(onOpenSheet));
                return section;
            };
        }
        // The profile area's screens, over the shell's own stores.
        AuthCoordinator* auth = &context.auth;
        DayStateStore* dayState = &context.dayState;
        hosted.editProfile = [this, auth, dayState]() -> QWidget* {
            return new EditProfileView(m_profileScreens->editProfile(auth, dayState));
        };
        hosted.memories = [this]() -> QWidget* {
            return new MemoriesView(m_profileScreens->memories());
        };
        hosted.editTargets = [this, dayState](const QString& date, std::function<void()> onSaved,
                                              std::function<void()> onClose) -> QWidget* {
            auto* sheet = new EditTargetsSheet(
                m_profileScreens->editTargets(dayState, date, std::move(onSaved)));
            QObject::connect(sheet, &EditTargetsSheet::closeRequested, sheet,
                             [onClose = std::move(onClose)] {
                                 if (onClose)
                                     onClose();
                             });
            return sheet;
        };
        hosted.weightTrendRow = [this, dayState](std::function<void()> openTrend) -> QWidget* {
            auto* row = new WeightTrendRow(m_health->makeWeightTrendRow(dayState, nullptr));
            QObject::connect(row, &WeightTrendRow::opened, row, std::move(openTrend));
            return row;
        };
        hosted.weightTrend = [this, dayState]() -> QWidget* {
            return new WeightTrendView(m_health->makeWeightTrend(dayState, nullptr), false);
        };
        // Only where the health store exists (never on this platform).
        if (m_healthKit->isHealthAvailable()) {
            hosted.appleHealthSync = [this]() -> QWidget* {
                return new AppleHealthSyncSection(m_health->makeAppleHealthSync(nullptr));
            };
        }
        hosted.scales = [this]() -> QWidget* {
            return new ScalesSection(m_scaleScreens->makeSection());
        };
        hosted.reminders = [this]() -> QWidget* {
            std::unique_ptr<RemindersSectionModel> model = m_reminderScreens->makeSectionModel();
            auto* section = new RemindersSection(*model);
            model.release()->setParent(section);
            return section;
        };
        hosted.checkupFields = [this, dayState]() -> QWidget* {
            // Pushed on the sheet's stack; the sheet goes back after a save.
            auto* view = new CheckupFieldConfigView(
                m_health->makeCheckupFieldConfig(dayState, {}, {}, nullptr));
            view->model()->setParent(view);
            return view;
        };
        auto* sheet = new AccountSheet(collaborators, hooks, std::move(hosted), parent);
        QObject::connect(sheet, &AccountSheet::dismissRequested, app,
                         [app] { app->setAccountSheetOpen(false); });
        return sheet;
    });
}

QUrl AppServices::defaultDriveOrigin() {
    return QUrl(QStringLiteral("https://www.googleapis.com"));
}

QUrl AppServices::defaultSheetsOrigin() {
    return QUrl(QStringLiteral("https://docs.google.com"));
}

void AppServices::setGoogleOrigins(const QUrl& driveOrigin, const QUrl& sheetsOrigin) {
    m_sheetScreens->setOrigins(driveOrigin, sheetsOrigin);
}

std::unique_ptr<MentorSheetStore> AppServices::makeMentorSheetStore(QObject* parent) {
    return m_sheetScreens->makeStore(parent);
}

QUrl AppServices::defaultBackendOrigin() {
    return QUrl(QStringLiteral(KOLVANE_BACKEND_ORIGIN));
}

void AppServices::setUpdateChecker(std::unique_ptr<UpdateChecker> checker) {
    m_updateChecker = std::move(checker);
}

std::unique_ptr<DayStateStore> AppServices::makeDayStateStore(QObject* parent) {
    return std::make_unique<DayStateStore>(m_api.get(), m_dayStateCache.get(), m_mutations.get(),
                                           m_reminderScheduler.get(), parent);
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
    return std::make_unique<ChatStreamingStore>(services, parent);
}
