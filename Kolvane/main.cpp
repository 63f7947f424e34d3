#include "app/AppServices.h"
#include "app/SingleInstance.h"
#include "app/views/ContentView.h"
#include "app/views/KolvaneWindow.h"
#include "platform/LargeAllocations.h"
#include "platform/QuietSystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/WebAddress.h"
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
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

namespace {

// Prints when the window's first frame is painted and when the first screen
// after the splash is on screen with no fade over it, on the monotonic clock
// that a launching process can read too, then quits.
class StartTimes : public QObject {
public:
    explicit StartTimes(QWidget* window)
        : QObject(window)
        , m_window(window) {
        window->installEventFilter(this);
    }

    void watch(ContentView* content) {
        connect(content, &ContentView::contentRevealed, this, [this](ContentModel::Content shown) {
            m_revealed = ContentModel::contentName(shown);
            m_window->update();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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

} // namespace

int main(int argc, char* argv[]) {
    mapLargeAllocationsApart();
    QApplication application(argc, argv);
    // The terminal shows warnings and errors; the app's own debug and info
    // lines (requests, chat history) and the system libraries' complaints
    // about absent hardware only when asked for with QT_LOGGING_RULES, e.g.
    // QT_LOGGING_RULES='com.kolvane.app.*=true'.
    QuietSystemLog::install();
    QCoreApplication::setOrganizationDomain(QStringLiteral("kolvane.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kolvane.app"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kolvane"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption originOption(
        QStringLiteral("backend-origin"),
        QStringLiteral("The backend's origin (scheme, host and port), e.g. http://127.0.0.1:8080."),
        QStringLiteral("URL"));
    parser.addOption(originOption);
    const QCommandLineOption scaleRadioOption(
        QStringLiteral("scale-radio"),
        QStringLiteral("Where Bluetooth scales are heard: bluetooth (the adapter, default) or "
                       "simulated (a scale to try the weigh-in with)."),
        QStringLiteral("radio"), QStringLiteral("bluetooth"));
    parser.addOption(scaleRadioOption);
    const QCommandLineOption scalePaceOption(
        QStringLiteral("simulated-scale-pace"),
        QStringLiteral("Seconds between two weigh-ins of the simulated scale's person (the "
                       "first comes a few seconds after the app starts listening)."),
        QStringLiteral("seconds"), QStringLiteral("180"));
    parser.addOption(scalePaceOption);
    const QCommandLineOption audioFileOption(
        QStringLiteral("audio-file"),
        QStringLiteral("Play this WAV file as the microphone (for dictation without one)."),
        QStringLiteral("PATH"));
    parser.addOption(audioFileOption);
    const QCommandLineOption realtimeOption(
        QStringLiteral("realtime-origin"),
        QStringLiteral("The realtime transcription service's origin, e.g. ws://127.0.0.1:8788 "
                       "(a host other than loopback is always reached over wss)."),
        QStringLiteral("URL"));
    parser.addOption(realtimeOption);
    const QCommandLineOption driveOption(
        QStringLiteral("drive-origin"),
        QStringLiteral("Where the Google Drive listing is asked (https, or http on this machine)."),
        QStringLiteral("URL"));
    const QCommandLineOption sheetsOption(
        QStringLiteral("sheets-origin"),
        QStringLiteral("Where a coach spreadsheet opens (https, or http on this machine)."),
        QStringLiteral("URL"));
    parser.addOption(driveOption);
    parser.addOption(sheetsOption);
    const QCommandLineOption startTimesOption(
        QStringLiteral("print-start-times"),
        QStringLiteral("Print the monotonic clock (nanoseconds) when the window's first frame is "
                       "painted and when the first screen after the splash is fully drawn, then "
                       "quit (for the start benchmark)."));
    parser.addOption(startTimesOption);
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A kolvane:// or https magic link to open."),
                                 QStringLiteral("[link...]"));
    parser.process(application);

    QUrl origin = AppServices::defaultBackendOrigin();
    if (parser.isSet(originOption)) {
        origin = QUrl(parser.value(originOption), QUrl::StrictMode);
        if (!origin.isValid() ||
            (origin.scheme() != QLatin1String("https") &&
             origin.scheme() != QLatin1String("http")) ||
            origin.host().isEmpty()) {
            std::fprintf(stderr, "Kolvane: --backend-origin needs an http(s) origin\n");
            return 2;
        }
    }
    AppServices::Seams seams;
    if (parser.isSet(audioFileOption)) {
        const QString path = parser.value(audioFileOption);
        if (!readWav(path)) {
            std::fprintf(stderr, "Kolvane: --audio-file needs a 16-bit or float PCM WAV file\n");
            return 2;
        }
        seams.audioInput = std::make_unique<WavFileAudioInput>(path);
    }
    if (parser.isSet(realtimeOption)) {
        const QUrl realtime(parser.value(realtimeOption), QUrl::StrictMode);
        if (!realtime.isValid() || realtime.host().isEmpty()) {
            std::fprintf(stderr, "Kolvane: --realtime-origin needs an origin with a host\n");
            return 2;
        }
        seams.realtimeOrigin = realtime;
    }
    const QStringList links = parser.positionalArguments();
    const QString scaleRadio = parser.value(scaleRadioOption);
    if (scaleRadio != QLatin1String("bluetooth") && scaleRadio != QLatin1String("simulated")) {
        std::fprintf(stderr, "Kolvane: --scale-radio is bluetooth or simulated\n");
        return 2;
    }
    bool paceOk = false;
    const int scalePace = parser.value(scalePaceOption).toInt(&paceOk);
    if (!paceOk || scalePace < 1 || scalePace > 24 * 60 * 60) {
        std::fprintf(stderr, "Kolvane: --simulated-scale-pace needs a number of seconds "
                             "from 1 to 86400\n");
        return 2;
    }

    // Qt's font database, which every thread shares, is filled on a thread of
    // its own while the window is made and shows its splash, which has no
    // text (the font configuration's files parsed, the font folders
    // scanned); then the type scale's families are looked up. Text that the
    // root view lays out before they are done waits for them under Qt's own
    // lock rather than reading them a second time. Started once the command
    // line has been read, as a request for help or the version ends the
    // process there; joined before the application goes.
    std::jthread fonts([] {
        QFontDatabase::families();
        PulseFont::resolveFamilies();
    });

    // One process per user: a second launch hands its links to the first.
    SingleInstance instance(SingleInstance::defaultServerName());
    if (!instance.listen()) {
        if (SingleInstance::handOff(instance.serverName(), links))
            return 0;
        // Without the socket the app still runs; later launches start their own.
        std::fprintf(stderr, "Kolvane: running without the single-instance socket\n");
    }

    // Thin scroll bars in the app's palette, without arrow buttons.
    application.setStyle(new ThinScrollBarStyle());
    // Every control shows a ring in the app's palette when the keyboard
    // reaches it.
    FocusRingOverlay focusRings;
    application.installEventFilter(&focusRings);
    // Return and Space act on what the ring shows; Return in a field runs the
    // sheet's primary action, never a secondary button.
    KeyboardPolicy keyboard(&focusRings);
    application.installEventFilter(&keyboard);

    seams.scaleRadio = scaleRadio;
    seams.simulatedScalePaceMs = qint64(scalePace) * 1000;
    // The Drive token goes to the Drive origin: only https, or http on this
    // machine, is taken.
    QUrl driveOrigin = AppServices::defaultDriveOrigin();
    QUrl sheetsOrigin = AppServices::defaultSheetsOrigin();
    for (const auto& [option, target] :
         {std::pair{&driveOption, &driveOrigin}, std::pair{&sheetsOption, &sheetsOrigin}}) {
        if (!parser.isSet(*option))
            continue;
        const QUrl url(parser.value(*option), QUrl::StrictMode);
        if (!isSecureWebAddress(url)) {
            std::fprintf(stderr, "Kolvane: --%s needs an https origin (or http on this machine)\n",
                         qPrintable(option->names().first()));
            return 2;
        }
        *target = url;
    }

    // The window shows its splash first, from the stored size, place and
    // theme alone; the services, the stored session and the first screen are
    // built right after that frame, under the splash.
    seams.defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
    seams.appearance = std::make_unique<Appearance>();
    Appearance::setCurrent(seams.appearance.get());
    std::unique_ptr<AppServices> services;
    // The services' plug-ins load on a thread of their own while the splash
    // shows (joined before the application goes).
    std::jthread servicePlugins;
    KolvaneWindow window(*seams.defaults, *seams.appearance);
    StartTimes* startTimes = parser.isSet(startTimesOption) ? new StartTimes(&window) : nullptr;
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
    const auto buildServices = [&, origin, links] {
        if (services)
            return;
        services = std::make_unique<AppServices>(origin, std::move(seams));
        // The plug-ins that the services load when they are first used load
        // meanwhile on a thread of their own, from here: while a plug-in
        // loads, no other thread can start and no other library load, and
        // making the services does both.
        servicePlugins = std::jthread([] { AppServices::loadPlugins(); });
        services->setGoogleOrigins(driveOrigin, sheetsOrigin);
        window.attach(*services);
        // For tests of the real binary: report the first screen that was
        // drawn beyond the splash, then quit.
        if (qEnvironmentVariableIsSet("KOLVANE_QUIT_AFTER_FIRST_PAINT")) {
            QObject::connect(window.contentView(), &ContentView::contentPainted, &window,
                             [&window](ContentModel::Content content) {
                                 QWidget* shown = window.contentView()->currentContent();
                                 QTextStream(stdout)
                                     << "first paint: " << ContentModel::contentName(content)
                                     << " (" << shown->metaObject()->className() << ")\n";
                                 std::fflush(stdout);
                                 QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                             });
        }
        if (startTimes)
            startTimes->watch(window.contentView());
        // Links arrive once the stored session has been read (which may
        // have happened while the window took the services).
        const auto handLinks = [&window, links, handed = std::make_shared<bool>(false)] {
            if (*handed || window.contentModel().content() == ContentModel::Content::splash)
                return;
            *handed = true;
            window.openArguments(links);
        };
        QObject::connect(&window.contentModel(), &ContentModel::contentChanged, &window, handLinks);
        handLinks();
    };
    QObject::connect(&window, &KolvaneWindow::firstFramePainted, &window, buildServices);
    // A window that is not painted soon (mapped where nothing exposes it)
    // still gets its services, and with them its links and reminders.
    QTimer::singleShot(1000, &window, buildServices);
    window.show();
    return QApplication::exec();
}
