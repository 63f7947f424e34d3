#include "app/AppServices.h"
#include "app/SingleInstance.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "platform/DataFolderLock.h"
#include "platform/LargeAllocations.h"
#include "platform/QuietSystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/WebAddress.h"
#include "platform/WindowCoverage.h"
#include "ui/Appearance.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/ThinScrollBarStyle.h"
#include "voice/WavFileAudioInput.h"
#include "voice/WavWriter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Prints when the window is first mapped (its first expose), when its first
// frame is painted and when the first screen after the splash is on screen
// with no fade over it, on the monotonic clock that a launching process can
// read too, then quits.
class StartTimes : public QObject {
public:
    explicit StartTimes(QWidget* window)
        : QObject(window)
        , m_window(window) {
        window->installEventFilter(this);
        // The expose goes to the native window, ahead of every other filter.
        qApp->installEventFilter(this);
    }

    void watch(ContentView* content) {
        connect(content, &ContentView::contentRevealed, this, [this](ContentModel::Content shown) {
            m_revealed = ContentModel::contentName(shown);
            m_window->update();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            watched == m_window->windowHandle()) {
            print("window mapped", QStringLiteral("window"));
            qApp->removeEventFilter(this);
            return false;
        }
        if (watched != m_window || event->type() != QEvent::Paint)
            return false;
        if (!m_painted) {
            m_painted = true;
            print("first frame", QStringLiteral("window"));
        } else if (!m_revealed.isEmpty()) {
            print("fully drawn", m_revealed);
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    static void print(const char* what, const QString& screen) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("%s: %lld ns (%s)\n", what,
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    qPrintable(screen));
        std::fflush(stdout);
    }

    QWidget* m_window;
    bool m_painted = false;
    QString m_revealed;
};

// The command line's options.
struct Options {
    QCommandLineOption origin{
        QStringLiteral("backend-origin"),
        QStringLiteral("The backend's origin (scheme, host and port), e.g. http://127.0.0.1:8080."),
        QStringLiteral("URL")};
    QCommandLineOption scaleRadio{
        QStringLiteral("scale-radio"),
        QStringLiteral("Where Bluetooth scales are heard: bluetooth (the adapter, default) or "
                       "simulated (a scale to try the weigh-in with)."),
        QStringLiteral("radio"), QStringLiteral("bluetooth")};
    QCommandLineOption scalePace{
        QStringLiteral("simulated-scale-pace"),
        QStringLiteral("Seconds between two weigh-ins of the simulated scale's person (the "
                       "first comes a few seconds after the app starts listening)."),
        QStringLiteral("seconds"), QStringLiteral("180")};
    QCommandLineOption audioFile{
        QStringLiteral("audio-file"),
        QStringLiteral("Play this WAV file as the microphone (for dictation without one)."),
        QStringLiteral("PATH")};
    QCommandLineOption realtime{
        QStringLiteral("realtime-origin"),
        QStringLiteral("The realtime transcription service's origin, e.g. ws://127.0.0.1:8788 "
                       "(a host other than loopback is always reached over wss)."),
        QStringLiteral("URL")};
    QCommandLineOption drive{
        QStringLiteral("drive-origin"),
        QStringLiteral("Where the Google Drive listing is asked (https, or http on this machine)."),
        QStringLiteral("URL")};
    QCommandLineOption sheets{
        QStringLiteral("sheets-origin"),
        QStringLiteral("Where a coach spreadsheet opens (https, or http on this machine)."),
        QStringLiteral("URL")};
    QCommandLineOption startTimes{
        QStringLiteral("print-start-times"),
        QStringLiteral("Print the monotonic clock (nanoseconds) when the window is first "
                       "mapped, when its first frame is painted and when the first screen after "
                       "the splash is fully drawn, then quit (for the start benchmark).")};
};

// What the command line asks the process to start with.
struct Launch {
    QUrl origin;
    AppServices::Seams seams;
    QStringList links;
    QUrl driveOrigin = AppServices::defaultDriveOrigin();
    QUrl sheetsOrigin = AppServices::defaultSheetsOrigin();
    bool printStartTimes = false;
};

// The application's names, as the desktop and the settings files know it.
void nameApplication() {
    // The terminal shows warnings and errors; the app's own debug and info
    // lines (requests, chat history) and the system libraries' complaints
    // about absent hardware only when asked for with QT_LOGGING_RULES, e.g.
    // QT_LOGGING_RULES='com.kolvane.app.*=true'.
    QuietSystemLog::install();
    QCoreApplication::setOrganizationDomain(QStringLiteral("kolvane.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kolvane.app"));
}

// Reads the command line; a request for help or the version ends the
// process here.
void processCommandLine(QCommandLineParser& parser, const Options& options,
                        QApplication& application) {
    parser.setApplicationDescription(QStringLiteral("Kolvane"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.origin, options.scaleRadio, options.scalePace, options.audioFile,
                       options.realtime, options.drive, options.sheets, options.startTimes});
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A kolvane:// or https magic link to open."),
                                 QStringLiteral("[link...]"));
    parser.process(application);
}

// The backend, the microphone, the realtime service and the scales the
// command line names, or nothing (with the reason on stderr) when one of
// them is not usable.
std::optional<Launch> readLaunch(const QCommandLineParser& parser, const Options& options) {
    Launch launch;
    launch.origin = AppServices::defaultBackendOrigin();
    if (parser.isSet(options.origin)) {
        launch.origin = QUrl(parser.value(options.origin), QUrl::StrictMode);
        const QUrl& origin = launch.origin;
        if (!origin.isValid() ||
            (origin.scheme() != QLatin1String("https") &&
             origin.scheme() != QLatin1String("http")) ||
            origin.host().isEmpty()) {
            std::fprintf(stderr, "Kolvane: --backend-origin needs an http(s) origin\n");
            return std::nullopt;
        }
    }
    if (parser.isSet(options.audioFile)) {
        const QString path = parser.value(options.audioFile);
        if (!readWav(path)) {
            std::fprintf(stderr, "Kolvane: --audio-file needs a 16-bit or float PCM WAV file\n");
            return std::nullopt;
        }
        launch.seams.audioInput = std::make_unique<WavFileAudioInput>(path);
    }
    if (parser.isSet(options.realtime)) {
        const QUrl realtime(parser.value(options.realtime), QUrl::StrictMode);
        if (!realtime.isValid() || realtime.host().isEmpty()) {
            std::fprintf(stderr, "Kolvane: --realtime-origin needs an origin with a host\n");
            return std::nullopt;
        }
        launch.seams.realtimeOrigin = realtime;
    }
    launch.links = parser.positionalArguments();
    const QString scaleRadio = parser.value(options.scaleRadio);
    if (scaleRadio != QLatin1String("bluetooth") && scaleRadio != QLatin1String("simulated")) {
        std::fprintf(stderr, "Kolvane: --scale-radio is bluetooth or simulated\n");
        return std::nullopt;
    }
    bool paceOk = false;
    const int scalePace = parser.value(options.scalePace).toInt(&paceOk);
    if (!paceOk || scalePace < 1 || scalePace > 24 * 60 * 60) {
        std::fprintf(stderr, "Kolvane: --simulated-scale-pace needs a number of seconds "
                             "from 1 to 86400\n");
        return std::nullopt;
    }
    launch.seams.scaleRadio = scaleRadio;
    launch.seams.simulatedScalePaceMs = qint64(scalePace) * 1000;
    launch.printStartTimes = parser.isSet(options.startTimes);
    return launch;
}

// The Drive token goes to the Drive origin: only https, or http on this
// machine, is taken. False (with the reason on stderr) when one is not.
bool readGoogleOrigins(const QCommandLineParser& parser, const Options& options, Launch& launch) {
    for (const auto& [option, target] : {std::pair{&options.drive, &launch.driveOrigin},
                                         std::pair{&options.sheets, &launch.sheetsOrigin}}) {
        if (!parser.isSet(*option))
            continue;
        const QUrl url(parser.value(*option), QUrl::StrictMode);
        if (!isSecureWebAddress(url)) {
            std::fprintf(stderr, "Kolvane: --%s needs an https origin (or http on this machine)\n",
                         qPrintable(option->names().first()));
            return false;
        }
        *target = url;
    }
    return true;
}

// Qt's font database, which every thread shares, is filled on a thread of
// its own once the window is mapped, while it paints its splash, which has no
// text, and the services are made (the font configuration's files parsed, the
// font folders scanned); then the type scale's families are looked up. Filled
// before the map, it held the making and showing of the window back by a few
// milliseconds. Text that the root view lays out before they are done waits
// for them under Qt's own lock rather than reading them a second time. The
// thread is joined before the application goes.
std::jthread loadFontsMeanwhile() {
    return std::jthread([] {
        QFontDatabase::families();
        PulseFont::resolveFamilies();
    });
}

// Runs `work` once, when `window` is first exposed: mapped, about to paint
// its first frame.
void onFirstExpose(QWindow* window, std::function<void()> work) {
    class FirstExpose : public QObject {
    public:
        FirstExpose(QWindow* window, std::function<void()> work)
            : QObject(window)
            , m_work(std::move(work)) {
            window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Expose && m_work) {
                watched->removeEventFilter(this);
                std::exchange(m_work, {})();
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_work;
    };
    new FirstExpose(window, std::move(work));
}

// One process per user: false when a first one took the links.
bool runsAlone(SingleInstance& instance, const QStringList& links) {
    if (instance.listen())
        return true;
    if (SingleInstance::handOff(instance.serverName(), links))
        return false;
    // Without the socket the app still runs; later launches start their own.
    std::fprintf(stderr, "Kolvane: running without the single-instance socket\n");
    return true;
}

// How the keyboard moves through the app, for the application's life.
struct KeyboardLook {
    explicit KeyboardLook(QApplication& application)
        : keyboard(&focusRings) {
        application.installEventFilter(&focusRings);
        application.installEventFilter(&keyboard);
    }
    // Every control shows a ring in the app's palette when the keyboard
    // reaches it.
    FocusRingOverlay focusRings;
    // Return and Space act on what the ring shows; Return in a field runs the
    // sheet's primary action, never a secondary button.
    KeyboardPolicy keyboard;
};

// The window shows its splash first, from the stored size, place and theme
// alone: its user defaults and appearance are made before the services,
// which take them over.
void prepareSplash(AppServices::Seams& seams) {
    seams.defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
    seams.appearance = std::make_unique<Appearance>();
    Appearance::setCurrent(seams.appearance.get());
}

// A second launch's links open here, and bring the window forward.
void takeSecondLaunches(SingleInstance& instance, KolvaneWindow& window,
                        QApplication& application) {
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window](const QStringList& arguments) {
                         window.openArguments(arguments);
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                     });
    // Print what the running instance receives, for the hand-off test.
    if (qEnvironmentVariableIsSet("KOLVANE_LOG_RECEIVED_LINKS")) {
        QObject::connect(&instance, &SingleInstance::argumentsReceived, &application,
                         [](const QStringList& arguments) {
                             QTextStream out(stdout);
                             for (const QString& argument : arguments)
                                 out << "received: " << argument << '\n';
                             out.flush();
                             std::fflush(stdout);
                         });
    }
}

// For tests of the real binary: report the first screen that was drawn
// beyond the splash, then quit.
void quitAfterFirstPaintWhenAsked(KolvaneWindow& window) {
    if (!qEnvironmentVariableIsSet("KOLVANE_QUIT_AFTER_FIRST_PAINT"))
        return;
    QObject::connect(window.contentView(), &ContentView::contentPainted, &window,
                     [&window](ContentModel::Content content) {
                         QWidget* shown = window.contentView()->currentContent();
                         QTextStream(stdout)
                             << "first paint: " << ContentModel::contentName(content) << " ("
                             << shown->metaObject()->className() << ")\n";
                         std::fflush(stdout);
                         QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                     });
}

// Links arrive once the stored session has been read (which may have
// happened while the window took the services).
void handLinksOnceRouted(KolvaneWindow& window, const QStringList& links) {
    const auto handLinks = [&window, links, handed = std::make_shared<bool>(false)] {
        if (*handed || window.contentModel().content() == ContentModel::Content::splash)
            return;
        *handed = true;
        window.openArguments(links);
    };
    QObject::connect(&window.contentModel(), &ContentModel::contentChanged, &window, handLinks);
    handLinks();
}

// The services, built once under the splash, and the window's root view
// over them.
void attachServices(Launch& launch, std::unique_ptr<AppServices>& services,
                    std::jthread& servicePlugins, KolvaneWindow& window, StartTimes* startTimes) {
    if (services)
        return;
    services = std::make_unique<AppServices>(launch.origin, std::move(launch.seams));
    // The plug-ins that the services load when they are first used load
    // meanwhile on a thread of their own, from here: while a plug-in loads,
    // no other thread can start and no other library load, and making the
    // services does both.
    servicePlugins = std::jthread([] { AppServices::loadPlugins(); });
    services->setGoogleOrigins(launch.driveOrigin, launch.sheetsOrigin);
    window.attach(*services);
    quitAfterFirstPaintWhenAsked(window);
    if (startTimes)
        startTimes->watch(window.contentView());
    handLinksOnceRouted(window, launch.links);
}

} // namespace

int main(int argc, char* argv[]) {
    mapLargeAllocationsApart();
    QApplication application(argc, argv);
    nameApplication();
    QCommandLineParser parser;
    const Options options;
    processCommandLine(parser, options, application);
    std::optional<Launch> launch = readLaunch(parser, options);
    if (!launch)
        return 2;
    std::jthread fonts;
    const auto loadFonts = [&fonts] {
        if (!fonts.joinable())
            fonts = loadFontsMeanwhile();
    };
    SingleInstance instance(SingleInstance::defaultServerName());
    if (!runsAlone(instance, launch->links))
        return 0;
    // Without the socket (or on another machine that shares the home) a
    // second app may still start: it stops here, before it reads a file,
    // and its log says why.
    const DataFolderLock dataFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (dataFolder.refused())
        return 1;
    // Thin scroll bars in the app's palette, without arrow buttons.
    application.setStyle(new ThinScrollBarStyle());
    const KeyboardLook keyboardLook(application);
    if (!readGoogleOrigins(parser, options, *launch))
        return 2;

    prepareSplash(launch->seams);
    std::unique_ptr<AppServices> services;
    // The services' plug-ins load on a thread of their own while the splash
    // shows (joined before the application goes).
    std::jthread servicePlugins;
    KolvaneWindow window(*launch->seams.defaults, *launch->seams.appearance);
    StartTimes* startTimes = launch->printStartTimes ? new StartTimes(&window) : nullptr;
    takeSecondLaunches(instance, window, application);
    const auto buildServices = [&] {
        // A window that was never exposed has its fonts read from here.
        loadFonts();
        attachServices(*launch, services, servicePlugins, window, startTimes);
    };
    QObject::connect(&window, &KolvaneWindow::firstFramePainted, &window, buildServices);
    // A window that is not painted soon (mapped where nothing exposes it)
    // still gets its services, and with them its links and reminders.
    QTimer::singleShot(1000, &window, buildServices);
    // The over-target glow rests while the display reports the window wholly
    // covered; asked for before the window maps, so that its first report
    // comes too.
    const std::unique_ptr<WindowCoverage> coverage = WindowCoverage::makeDisplayCoverage();
    window.winId();
    coverage->watch(window.windowHandle());
    onFirstExpose(window.windowHandle(), loadFonts);
    window.show();
    return QApplication::exec();
}
