#include "BackendServer.h"

#include "AuthService.h"
#include "BackendStore.h"
#include "ChatService.h"
#include "CheckupService.h"
#include "DayService.h"
#include "DayServices.h"
#include "DayStructureService.h"
#include "DeadlineServer.h"
#include "DemoSeed.h"
#include "EstimateService.h"
#include "FoodService.h"
#include "ImageService.h"
#include "MealEntryService.h"
#include "MealPlanService.h"
#include "MemoryService.h"
#include "ProfileService.h"
#include "RealtimePeer.h"
#include "Routes.h"
#include "ScaleService.h"
#include "ScriptedAssistant.h"
#include "SheetService.h"
#include "TargetService.h"
#include "TrainingService.h"
#include "VoiceService.h"
#include "WeightService.h"

#include <QDir>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <sys/socket.h>

namespace localbackend {

namespace {

// An Accept-Encoding value without its "br" entries: the library takes any
// "br" in the value as a wish for Brotli.
std::string withoutBrotli(const std::string& value) {
    std::string kept;
    for (const QString& entry : QString::fromStdString(value).split(u',', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u';', 0, 0).trimmed();
        if (name.contains(QLatin1String("br"), Qt::CaseInsensitive))
            continue;
        kept += (kept.empty() ? "" : ", ") + entry.trimmed().toStdString();
    }
    return kept;
}

} // namespace

BackendServer::BackendServer(Options options)
    : m_options(std::move(options)) {
    if (m_options.dataDir.isEmpty())
        throw std::runtime_error("no data folder given");
    m_settings = BackendSettings::loadOrCreate(m_options.dataDir, &m_createdSettings);
    if (m_options.streamPauseMs)
        m_settings.streamPauseMs = *m_options.streamPauseMs;
    if (m_options.seedDemoDays)
        m_settings.seedDemoDays = *m_options.seedDemoDays;
    if (m_options.toolDisplayCards)
        m_settings.toolDisplayCards = *m_options.toolDisplayCards;
    if (m_options.checkupSheetFields)
        m_settings.checkupSheetFields = *m_options.checkupSheetFields;
    if (m_options.dictationPhrase)
        m_settings.dictationPhrase = *m_options.dictationPhrase;
    if (m_options.realtimeFails)
        m_settings.realtimeFails = *m_options.realtimeFails;
    m_store = std::make_unique<BackendStore>(
        QDir(m_options.dataDir).filePath(QStringLiteral("backend.sqlite")));
    m_auth = std::make_unique<AuthService>(*m_store, m_settings,
                                           [this](const QString& line) { say(line); });
    BackendStore& store = *m_store;
    m_structure = std::make_unique<DayStructureService>(
        store, [&store](const QString& userId) { return DemoSeed::structureSeed(store, userId); });
    m_seed = std::make_unique<DemoSeed>(store, m_settings.seedDemoDays);
    m_days = std::make_unique<DayService>(store, *m_structure,
                                          DayService::Options{m_settings.toolDisplayCards});
    m_entries = std::make_unique<MealEntryService>(store);
    m_plans = std::make_unique<MealPlanService>(store, *m_structure, *m_days);
    m_foods = std::make_unique<FoodService>(store);
    m_weights = std::make_unique<WeightService>(store);
    m_targets = std::make_unique<TargetService>(store);
    m_training = std::make_unique<TrainingService>(*m_store);
    m_checkups = std::make_unique<CheckupService>(*m_store, m_settings.checkupSheetFields);
    m_days->setCheckupAnswers(
        [this](const QString& userId, const QString& date, const QJsonObject& defs) {
            return m_checkups->answeredSlots(userId, date, defs);
        });
    m_profiles = std::make_unique<ProfileService>(*m_store);
    m_chat = std::make_unique<ChatService>(*m_store, *m_days);
    m_images = std::make_unique<ImageService>(*m_store);
    m_estimates = std::make_unique<EstimateService>(*m_days, *m_foods, *m_entries);
    m_scales = std::make_unique<ScaleService>(*m_store);
    m_sheets =
        std::make_unique<SheetService>(*m_store, *m_days, *m_targets, [this](const QString& link) {
            if (m_options.appCommand.isEmpty())
                return;
            QStringList arguments = QProcess::splitCommand(m_options.appCommand);
            if (arguments.isEmpty())
                return;
            const QString program = arguments.takeFirst();
            QProcess::startDetached(program, arguments << link);
        });
    m_assistant = std::make_unique<ScriptedAssistant>(
        ChatScripts::builtIn(),
        DayServices{*m_days, *m_entries, *m_plans, *m_foods, *m_weights, *m_targets}, *m_chat);
    m_voice = std::make_unique<VoiceService>([this] { return m_store->now(); },
                                             m_settings.dictationPhrase);
    m_realtime = std::make_unique<RealtimePeer>(*m_voice, m_settings.realtimeFails);
    m_memories = std::make_unique<MemoryService>(*m_store);
    m_assistant->setMemories(m_memories.get());
    m_assistant->setCheckupLog([this](const QString& userId, const QJsonObject& body) {
        m_checkups->logCheckup(userId, body);
    });
    // A connection that is idle or sends half a request (its body too, up to
    // the upload limit) waits in the server's waiting room and holds no
    // worker; one that trickles its request in byte by byte is answered 400
    // requestDeadlineSeconds after its first byte. Only a body sent in
    // chunks is read by a worker, which may wait readTimeoutSeconds for each
    // part of it.
    m_server = std::make_unique<DeadlineServer>(std::chrono::seconds(requestDeadlineSeconds),
                                                workerThreads);
    m_server->set_read_timeout(readTimeoutSeconds, 0);
    m_server->set_keep_alive_timeout(readTimeoutSeconds);
    registerRoutes();
}

BackendServer::~BackendServer() {
    stop();
}

void BackendServer::say(const QString& line) const {
    if (m_options.console) {
        m_options.console(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString BackendServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString BackendServer::realtimeOrigin() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(m_realtime->port());
}

void BackendServer::bind() {
    // Address reuse lets a restart take the port over from its own closing
    // connections; port sharing (the library's default) would let a second
    // stand-in listen on a port already in use, so it is left off.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes),
                   sizeof(yes));
    });
    // Loopback only: the stand-in trusts nothing it could reach from outside.
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else if (m_server->bind_to_port("127.0.0.1", m_options.port)) {
        m_port = m_options.port;
    } else {
        m_port = -1;
    }
    if (m_port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m_options.port));
    m_server->widenBacklog();
    // httplib holds the calling thread; the realtime socket runs on its own.
    m_realtime->start(m_options.realtimePort);
    say(QStringLiteral("Realtime transcription socket on %1").arg(realtimeOrigin()));
}

int BackendServer::start() {
    bind();
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    for (int waited = 0; !m_server->is_running(); ++waited) {
        if (waited == 5000) {
            stop();
            throw std::runtime_error("the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return m_port;
}

int BackendServer::run(const std::function<void(int port)>& listening) {
    bind();
    if (listening)
        listening(m_port);
    if (!m_interrupted)
        m_server->listen_after_bind();
    return m_port;
}

void BackendServer::interrupt() {
    m_interrupted = true;
    // The library's stop() may be called once while it serves.
    if (m_server && m_server->is_running() && !m_stopSent.exchange(true))
        m_server->stop();
}

void BackendServer::stop() {
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_realtime)
        m_realtime->stop();
}

void BackendServer::registerRoutes() {
    httplib::Server& server = *m_server;
    // Uploads may reach the image limit; anything larger is refused as 413.
    server.set_payload_max_length(static_cast<size_t>(ImageService::maxBytes) + 64 * 1024);

    // The HTTP library compresses Brotli answers at the format's slowest
    // setting: a year of weigh-ins took it 60-90 ms, and the trend's first
    // refresh waited for that. Answers that may be Brotli go as gzip instead,
    // still compressed and a hundred times faster to make.
    server.set_pre_routing_handler([](const Request& req, Response&) {
        // The library hands the handler its own request object, which it
        // reads again only to choose the encoding.
        auto& headers = const_cast<Request&>(req).headers;
        for (auto [it, end] = headers.equal_range("Accept-Encoding"); it != end; ++it)
            it->second = withoutBrotli(it->second);
        return httplib::Server::HandlerResponse::Unhandled;
    });

    RouteTable routes(server, *m_auth, *m_seed, [this](const QString& line) { say(line); });
    addAccountRoutes(routes, *m_auth, *m_seed, *m_chat, *m_profiles);
    addMemoryRoutes(routes, *m_memories, *m_chat);
    addDayRoutes(routes, *m_days, *m_structure, *m_checkups, *m_sheets, *m_training);
    addSheetRoutes(routes, *m_sheets, [this] { return origin(); });
    addTargetRoutes(routes, *m_targets);
    addMealPlanRoutes(routes, *m_days, *m_plans, *m_chat);
    addMealEntryRoutes(routes, *m_days, *m_entries, *m_chat);
    addFoodRoutes(routes, *m_foods, *m_chat);
    addEstimateRoutes(routes, *m_estimates);
    addTrainingRoutes(routes, *m_training);
    addWeightRoutes(routes, *m_weights, m_settings);
    addScaleRoutes(routes, *m_scales, m_settings);
    addCheckupRoutes(routes, *m_checkups);
    // A script's own pauses (a slow answer, a tool that takes its time)
    // count unless the pause was fixed from outside (tests).
    addChatRoutes(routes, *m_chat, *m_assistant, m_settings, !m_options.streamPauseMs);
    addVoiceRoutes(routes, *m_voice);
    addImageRoutes(routes, *m_images);

    // Unknown routes and refusals of the server itself (such as a body over
    // the size limit) still answer with a JSON error body.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            const QString code = res.status == 404   ? QStringLiteral("not_found")
                                 : res.status == 413 ? QStringLiteral("payload_too_large")
                                                     : QStringLiteral("error");
            sendJson(res, res.status, {{QStringLiteral("error"), code}});
            return httplib::Server::HandlerResponse::Handled;
        }));
    if (m_options.logRequests) {
        server.set_logger([this](const Request& req, const Response& res) {
            say(QStringLiteral("[http] %1 %2 -> %3")
                    .arg(QString::fromStdString(req.method), QString::fromStdString(req.path))
                    .arg(res.status));
        });
    }
}

} // namespace localbackend
