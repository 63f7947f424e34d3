#include "BackendServer.h"

#include "AuthService.h"
#include "BackendStore.h"
#include "ChatService.h"
#include "CheckupService.h"
#include "DayService.h"
#include "DayStructureService.h"
#include "EstimateService.h"
#include "ImageService.h"
#include "MemoryService.h"
#include "ProfileService.h"
#include "RealtimePeer.h"
#include "RouteError.h"
#include "ScaleService.h"
#include "ScriptedAssistant.h"
#include "SheetService.h"
#include "TrainingService.h"
#include "VoiceService.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <httplib.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace localbackend {

namespace {

using Request = httplib::Request;
using Response = httplib::Response;
using Caller = AuthService::Caller;

void sendJson(Response& res, int status, const QJsonObject& body) {
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

void sendJsonArray(Response& res, int status, const QJsonArray& body) {
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

// The request body as a JSON object; an empty body reads as {}.
QJsonObject bodyOf(const Request& req) {
    if (req.body.empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw RouteError::badRequest();
    return document.object();
}

QString text(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isString())
        throw RouteError::badRequest();
    return value.toString();
}

QString header(const Request& req, const char* name) {
    return QString::fromStdString(req.get_header_value(name));
}

void sendSignIn(Response& res, const AuthService::SignIn& signIn) {
    res.set_header("set-auth-token", signIn.token.toStdString());
    sendJson(res, 200, signIn.body);
}

// The socket of one connection, as the library's request reader sees it, with
// a whole deadline for reading one request: each read waits at most the read
// time-out and never past the deadline, so a client that sends a byte now and
// then cannot hold a worker for longer. Writing (an answer streamed for as
// long as it takes) has only the write time-out of each write.
class DeadlineStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(socket_t sock, Clock::time_point deadline, std::chrono::milliseconds readWait,
                   std::chrono::milliseconds writeWait)
        : m_sock(sock)
        , m_deadline(deadline)
        , m_readWait(readWait)
        , m_writeWait(writeWait) {}

    bool is_readable() const override { return m_begin < m_end || waitToRead(); }

    bool is_writable() const override { return poll(POLLOUT, m_writeWait) && isAlive(); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_end) {
            if (!waitToRead())
                return -1;
            ssize_t received;
            do {
                received = ::recv(m_sock, m_buffer, sizeof m_buffer, 0);
            } while (received < 0 && errno == EINTR);
            if (received <= 0)
                return received;
            m_begin = 0;
            m_end = size_t(received);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do {
            sent = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_sock; }

private:
    bool waitToRead() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        return poll(POLLIN, std::min(left, m_readWait));
    }

    bool poll(short events, std::chrono::milliseconds wait) const {
        pollfd fd{m_sock, events, 0};
        int ready;
        do {
            ready = ::poll(&fd, 1, int(wait.count()));
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
    }

    // Whether the peer is still there: nothing to read, or something that is
    // not the end of the stream.
    bool isAlive() const {
        pollfd fd{m_sock, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0)
            return true;
        char byte;
        return ::recv(m_sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    template <typename Name>
    void address(Name name, std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        if (name(m_sock, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
            return;
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&storage), length, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }

    socket_t m_sock;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_readWait;
    std::chrono::milliseconds m_writeWait;
    char m_buffer[4096];
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The library's server, serving each connection through a DeadlineStream:
// the library's own keep-alive loop and request handling (process_request),
// with a whole deadline for reading each request on top of its per-read
// time-out. A first request's time starts when a worker takes its connection
// up, a later one's when its first byte arrived: a connection that waited in
// the queue behind slow ones has not used any of its time, and a request it
// sent at once is read and answered.
class DeadlineServer final : public httplib::Server {
public:
    explicit DeadlineServer(std::chrono::seconds requestDeadline)
        : m_requestDeadline(requestDeadline) {}

private:
    using Clock = std::chrono::steady_clock;

    bool process_and_close_socket(socket_t sock) override {
        const std::chrono::milliseconds readWait =
            std::chrono::seconds(read_timeout_sec_) +
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::microseconds(read_timeout_usec_));
        const std::chrono::milliseconds writeWait =
            std::chrono::seconds(write_timeout_sec_) +
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::microseconds(write_timeout_usec_));
        const Clock::time_point firstDeadline = Clock::now() + m_requestDeadline;
        bool first = true;
        bool served = false;
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            const Clock::time_point keepAliveEnd =
                Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
            if (!awaitRequest(sock, first ? std::min(firstDeadline, keepAliveEnd) : keepAliveEnd))
                break;
            // A later request's time starts with its first byte.
            const Clock::time_point deadline =
                first ? firstDeadline : Clock::now() + m_requestDeadline;
            first = false;
            DeadlineStream stream(sock, deadline, readWait, writeWait);
            bool closed = false;
            served = process_request(stream, left == 1, closed, nullptr);
            if (!served || closed)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return served;
    }

    // Waits for the first byte of a request until `end`, in short steps so
    // that stopping the server ends the wait.
    bool awaitRequest(socket_t sock, Clock::time_point end) {
        while (svr_sock_ != INVALID_SOCKET) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{sock, POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(std::min<qint64>(left.count(), 50)));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    std::chrono::seconds m_requestDeadline;
};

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
    m_days = std::make_unique<DayService>(
        *m_store, DayService::Options{m_settings.seedDemoDays, m_settings.toolDisplayCards});
    m_training = std::make_unique<TrainingService>(*m_store);
    m_checkups = std::make_unique<CheckupService>(*m_store, m_settings.checkupSheetFields);
    m_days->setCheckupAnswers(
        [this](const QString& userId, const QString& date, const QJsonObject& defs) {
            return m_checkups->answeredSlots(userId, date, defs);
        });
    m_profiles = std::make_unique<ProfileService>(*m_store);
    m_chat = std::make_unique<ChatService>(*m_store, *m_days);
    m_images = std::make_unique<ImageService>(*m_store);
    m_estimates = std::make_unique<EstimateService>(*m_days);
    m_scales = std::make_unique<ScaleService>(*m_store);
    m_sheets = std::make_unique<SheetService>(*m_store, *m_days, [this](const QString& link) {
        if (m_options.appCommand.isEmpty())
            return;
        QStringList arguments = QProcess::splitCommand(m_options.appCommand);
        if (arguments.isEmpty())
            return;
        const QString program = arguments.takeFirst();
        QProcess::startDetached(program, arguments << link);
    });
    m_assistant = std::make_unique<ScriptedAssistant>(ChatScripts::builtIn(), *m_days, *m_chat);
    m_voice = std::make_unique<VoiceService>([this] { return m_store->now(); },
                                             m_settings.dictationPhrase);
    m_realtime = std::make_unique<RealtimePeer>(*m_voice, m_settings.realtimeFails);
    m_memories = std::make_unique<MemoryService>(*m_store);
    m_assistant->setMemories(m_memories.get());
    m_assistant->setCheckupLog([this](const QString& userId, const QJsonObject& body) {
        m_checkups->logCheckup(userId, body);
    });
    m_server = std::make_unique<DeadlineServer>(std::chrono::seconds(requestDeadlineSeconds));
    // A client that sends half a request holds a worker only until a read
    // has waited readTimeoutSeconds, and one that trickles its request in
    // byte by byte only until requestDeadlineSeconds after a worker took it
    // up; there are enough workers that a few dozen such clients leave the
    // others answered at once, and a flood of them delays the others by a
    // deadline or two, without closing them unanswered.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(workerThreads); };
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

    using Handler = std::function<void(const Request&, Response&)>;
    using AuthedHandler = std::function<void(const Caller&, const Request&, Response&)>;
    auto guarded = [this](Handler handler) {
        return [this, handler](const Request& req, Response& res) {
            try {
                handler(req, res);
            } catch (const RouteError& error) {
                sendJson(res, error.status(), error.body());
            } catch (const std::exception& error) {
                say(QStringLiteral("[error] %1 %2: %3")
                        .arg(QString::fromStdString(req.method), QString::fromStdString(req.path),
                             QString::fromUtf8(error.what())));
                sendJson(res, 500, {{QStringLiteral("error"), QStringLiteral("internal")}});
            }
        };
    };
    // Every route but sign-in: a token this backend issued and that has not
    // expired, or 401.
    auto authed = [this, guarded](AuthedHandler handler) {
        return guarded([this, handler](const Request& req, Response& res) {
            const std::optional<Caller> caller = m_auth->authenticate(header(req, "Authorization"));
            if (!caller)
                throw RouteError::unauthorized();
            m_days->ensureSeeded(caller->userId);
            handler(*caller, req, res);
        });
    };
    const QJsonObject empty;

    // --- Sign-in (no token) -------------------------------------------------
    server.Post("/api/auth/native-send-magic-link", guarded([this, empty](auto& req, auto& res) {
                    m_auth->sendMagicLink(text(bodyOf(req), "email"));
                    sendJson(res, 200, empty);
                }));
    // A sign-in that names the device's guest session takes the guest's demo
    // over into the account (after the account's own first week, when it
    // gets one), so that the demo's plan is there to save. Only a live guest
    // session this backend minted moves, and only into the account whose
    // link or code was asked for while it was live; any other name moves
    // nothing and the sign-in goes on.
    const auto adoptGuest = [this](const QJsonObject& body, const AuthService::SignIn& signIn) {
        const QString guestId = body.value(QStringLiteral("guestSessionId")).toString();
        const QString userId = signIn.body.value(QStringLiteral("user"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toString();
        if (guestId.isEmpty() || userId.isEmpty())
            return;
        if (!m_auth->guestMayJoin(guestId, signIn.askedAt)) {
            say(QStringLiteral("[sign-in] the named guest session is not carried over"));
            return;
        }
        m_days->ensureSeeded(userId, guestId);
        m_chat->adoptGuestConversation(guestId, userId);
    };
    server.Post("/api/auth/native-verify-magic-link",
                guarded([this, adoptGuest](auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const AuthService::SignIn signIn = m_auth->verifyLink(text(body, "token"));
                    adoptGuest(body, signIn);
                    sendSignIn(res, signIn);
                }));
    server.Post("/api/auth/native-verify-code", guarded([this, adoptGuest](auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const AuthService::SignIn signIn =
                        m_auth->verifyCode(text(body, "email"), text(body, "code"));
                    adoptGuest(body, signIn);
                    sendSignIn(res, signIn);
                }));
    server.Post("/api/auth/sign-in/email", guarded([this](auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendSignIn(res, m_auth->signInWithPassword(text(body, "email"),
                                                               text(body, "password")));
                }));
    server.Post("/api/auth/guest-session", guarded([this](auto& req, auto& res) {
                    sendJson(res, 200, m_auth->guestSession(text(bodyOf(req), "deviceId")));
                }));

    // --- Account and profile -----------------------------------------------
    server.Post("/api/auth/update-user", authed([this, empty](auto& caller, auto& req, auto& res) {
                    m_auth->updateName(caller.userId, text(bodyOf(req), "name"));
                    sendJson(res, 200, empty);
                }));
    server.Delete("/api/account", authed([this, empty](auto& caller, auto&, auto& res) {
                      m_auth->deleteAccount(caller.userId);
                      sendJson(res, 200, empty);
                  }));
    server.Post("/api/account/decline-language-prompt",
                authed([this, empty](auto& caller, auto&, auto& res) {
                    m_profiles->declineLanguagePrompt(caller.userId);
                    sendJson(res, 200, empty);
                }));
    server.Post("/api/tools/set-preferred-language",
                authed([this, empty](auto& caller, auto& req, auto& res) {
                    m_profiles->setLanguage(caller.userId, text(bodyOf(req), "language"));
                    sendJson(res, 200, empty);
                }));
    server.Get("/api/user/profile", authed([this](auto& caller, auto&, auto& res) {
                   sendJson(res, 200, m_profiles->profile(caller.userId));
               }));
    server.Put("/api/user/profile", authed([this, empty](auto& caller, auto& req, auto& res) {
                   m_profiles->updateProfile(caller.userId, bodyOf(req));
                   sendJson(res, 200, empty);
               }));
    server.Post("/api/tools/set-user-profile",
                authed([this, empty](auto& caller, auto& req, auto& res) {
                    m_profiles->updateProfile(
                        caller.userId, {{QStringLiteral("gender"), text(bodyOf(req), "gender")}});
                    sendJson(res, 200, empty);
                }));

    // --- Memories ----------------------------------------------------------------
    server.Post("/api/tools/list-memories", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_memories->list(caller.userId));
                }));
    server.Post("/api/tools/forget-memory", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_memories->forget(caller.userId, text(bodyOf(req), "id")));
                }));
    server.Post("/api/tools/confirm-memory", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QJsonObject result = m_memories->confirm(caller.userId, body);
                    if (body.contains(QStringLiteral("chatRef")))
                        m_chat->recordAction(caller.userId,
                                             body.value(QStringLiteral("chatRef")).toObject(),
                                             result.value(QStringLiteral("memoryId")).toString());
                    sendJson(res, 200, result);
                }));

    // --- The day -------------------------------------------------------------
    server.Get("/api/chat/day-state", authed([this](auto& caller, auto& req, auto& res) {
                   const QString date = req.has_param("date")
                                            ? QString::fromStdString(req.get_param_value("date"))
                                            : m_days->todayKey();
                   QJsonObject state = m_days->dayState(caller.userId, date);
                   m_checkups->decorate(caller.userId, date, state);
                   // The coach sheet's sync line follows the stored link, once
                   // there is one; activation leaves a suggestion on today.
                   if (const auto sync = m_sheets->sheetSync(caller.userId))
                       state.insert(QStringLiteral("sheetSync"), *sync);
                   if (const auto suggestion = m_sheets->pendingSuggestion(caller.userId, date))
                       state.insert(QStringLiteral("pendingTargetSuggestion"), *suggestion);
                   // A day with a training slot carries the day's suggestion.
                   for (const QJsonValue& slot : state.value(QStringLiteral("slots")).toArray()) {
                       if (slot.toObject().value(QStringLiteral("slotType")).toString() ==
                           QLatin1String("training")) {
                           const QJsonObject suggestion =
                               m_training->suggestion(caller.userId, date);
                           if (!suggestion.isEmpty())
                               state.insert(QStringLiteral("trainingSuggestion"), suggestion);
                           break;
                       }
                   }
                   sendJson(res, 200, state);
               }));
    // --- The coach spreadsheet and the Google stand-in ------------------------
    server.Post("/api/google/prepare", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(
                        res, 200,
                        m_sheets->prepare(caller.userId, origin(),
                                          QString::fromStdString(req.get_param_value("state"))));
                }));
    server.Get("/google/consent", guarded([this](auto& req, auto& res) {
                   res.set_content(
                       m_sheets->consentPage(QString::fromStdString(req.get_param_value("state")))
                           .toStdString(),
                       "text/html; charset=utf-8");
               }));
    server.Get("/google/consent/answer", guarded([this](auto& req, auto& res) {
                   const QString link =
                       m_sheets->answerConsent(QString::fromStdString(req.get_param_value("state")),
                                               req.get_param_value("allow") == "1");
                   res.set_redirect(link.toStdString(), 302);
               }));
    server.Get("/api/google/status", authed([this](auto& caller, auto&, auto& res) {
                   sendJson(res, 200, m_sheets->status(caller.userId));
               }));
    server.Post("/api/google/token", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_sheets->token(caller.userId));
                }));
    server.Post("/api/google/confirm-file", authed([this](auto& caller, auto& req, auto& res) {
                    m_sheets->confirmFile(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    // Drive's files list, behind the short-lived tokens above.
    server.Get("/drive/v3/files", guarded([this](auto& req, auto& res) {
                   const int pageSize =
                       req.has_param("pageSize")
                           ? QString::fromStdString(req.get_param_value("pageSize")).toInt()
                           : 100;
                   sendJson(res, 200,
                            m_sheets->driveFiles(header(req, "Authorization"),
                                                 QString::fromStdString(req.get_param_value("q")),
                                                 pageSize > 0 ? pageSize : 100));
               }));
    server.Get(R"(/spreadsheets/d/([^/]+)/edit)", guarded([this](auto& req, auto& res) {
                   res.set_content(
                       m_sheets->spreadsheetPage(QString::fromStdString(req.matches[1].str()))
                           .toStdString(),
                       "text/html; charset=utf-8");
               }));
    server.Post("/api/tools/analyze-sheet", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_sheets->analyze(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/confirm-sheet-mapping",
                authed([this](auto& caller, auto& req, auto& res) {
                    m_sheets->confirmMapping(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    server.Post("/api/tools/sync-mentor-sheet", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_sheets->sync(caller.userId));
                }));
    server.Post("/api/tools/disconnect-mentor-sheet",
                authed([this](auto& caller, auto&, auto& res) {
                    m_sheets->disconnect(caller.userId);
                    sendJson(res, 200, {});
                }));
    server.Post("/api/sync/target-suggestion/confirm",
                authed([this](auto& caller, auto& req, auto& res) {
                    m_sheets->confirmSuggestion(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    server.Post("/api/sync/target-suggestion/reject",
                authed([this](auto& caller, auto& req, auto& res) {
                    m_sheets->rejectSuggestion(caller.userId, bodyOf(req));
                    sendJson(res, 200, {});
                }));
    server.Post("/api/tools/set-day-type", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             m_days->setDayType(caller.userId, text(body, "targetTypeId"),
                                                text(body, "date")));
                }));
    auto slotRoute = [this](bool skip) {
        return [this, skip](const Caller& caller, const Request& req, Response& res) {
            const QJsonObject body = bodyOf(req);
            sendJson(
                res, 200,
                m_days->skipSlot(caller.userId, text(body, "slotId"), text(body, "date"), skip));
        };
    };
    server.Post("/api/tools/get-day-structure", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_days->structure().structure(caller.userId));
                }));
    server.Post("/api/tools/update-day-slot", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_days->structure().updateSlot(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/remove-day-slot", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(
                        res, 200,
                        m_days->structure().removeSlot(caller.userId, text(bodyOf(req), "slotId")));
                }));
    server.Post("/api/tools/skip-slot", authed(slotRoute(true)));
    server.Post("/api/tools/unskip-slot", authed(slotRoute(false)));
    server.Post("/api/tools/propose-meal-plan", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QString date = body.contains(QStringLiteral("date")) ? text(body, "date")
                                                                               : m_days->todayKey();
                    sendJson(res, 200,
                             m_days->proposePortions(caller.userId, date, text(body, "mealType")));
                }));
    server.Post("/api/tools/repeat-day", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             m_days->repeatDay(caller.userId, text(body, "sourceDate"),
                                               text(body, "targetDate")));
                }));
    server.Post("/api/tools/set-macro-targets", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_days->setMacroTargets(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/add-meal-entries", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QString date = body.contains(QStringLiteral("date"))
                                             ? body.value(QStringLiteral("date")).toString()
                                             : m_days->todayKey();
                    sendJson(res, 200,
                             m_days->addMealEntries(caller.userId,
                                                    body.value(QStringLiteral("entries")).toArray(),
                                                    date, true, QStringLiteral("manual")));
                }));
    server.Post(
        "/api/tools/update-meal-entries", authed([this](auto& caller, auto& req, auto& res) {
            sendJson(res, 200,
                     m_days->updateMealEntries(
                         caller.userId, bodyOf(req).value(QStringLiteral("edits")).toArray()));
        }));
    server.Post(
        "/api/tools/delete-meal-entries", authed([this](auto& caller, auto& req, auto& res) {
            sendJson(res, 200,
                     m_days->deleteMealEntries(caller.userId,
                                               bodyOf(req).value(QStringLiteral("ids")).toArray()));
        }));
    // Food changes are for accounts: a guest's are refused as the tool would.
    server.Post(
        "/api/tools/update-food", authed([this](auto& caller, auto& req, auto& res) {
            if (caller.isGuest) {
                sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
                return;
            }
            const QJsonObject body = bodyOf(req);
            const QJsonValue isPublic =
                body.value(QStringLiteral("changes")).toObject().value(QStringLiteral("isPublic"));
            if (!isPublic.isBool())
                throw RouteError::toolError(QStringLiteral("nothing_to_update"));
            sendJson(res, 200,
                     m_days->setFoodVisibility(caller.userId, text(body, "id"), isPublic.toBool()));
        }));
    server.Post("/api/tools/parse-food-search", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             m_days->parseFoodSearch(
                                 caller.userId, body.value(QStringLiteral("text")).toString(),
                                 body.value(QStringLiteral("imageKey")).toString()));
                }));
    // The manual food entry: the foods eaten before whose name holds "q", and
    // the recent foods the device remembers.
    server.Get("/api/foods/eaten-history", authed([this](auto& caller, auto& req, auto& res) {
                   sendJson(res, 200,
                            m_days->eatenHistory(caller.userId,
                                                 QString::fromStdString(req.get_param_value("q"))));
               }));
    server.Get("/api/foods/recent", authed([this](auto& caller, auto& req, auto& res) {
                   const qint64 limit =
                       req.has_param("limit")
                           ? QString::fromStdString(req.get_param_value("limit")).toLongLong()
                           : 200;
                   sendJson(res, 200, m_days->recentFoods(caller.userId, limit));
               }));
    server.Post("/api/tools/commit-meal-plan", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QJsonObject result = m_days->commitMealPlan(
                        caller.userId, body.value(QStringLiteral("planDate")).toString(),
                        body.value(QStringLiteral("meals")).toArray(),
                        body.value(QStringLiteral("verified")).toBool(false));
                    // A save that wrote nothing is not recorded as done with
                    // its card: the history would show it saved.
                    if (body.contains(QStringLiteral("chatRef")) &&
                        result.value(QStringLiteral("entryCount")).toInt() > 0)
                        m_chat->recordAction(caller.userId,
                                             body.value(QStringLiteral("chatRef")).toObject(),
                                             result.value(QStringLiteral("planId")).toString());
                    sendJson(res, 200, result);
                }));
    // Food changes are an account's: a guest's token is refused.
    server.Post(
        "/api/tools/confirm-food-add", authed([this](auto& caller, auto& req, auto& res) {
            if (caller.isGuest) {
                sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
                return;
            }
            const QJsonObject body = bodyOf(req);
            const QJsonObject result = m_days->confirmFoodAdd(caller.userId, body);
            if (body.contains(QStringLiteral("chatRef")))
                m_chat->recordAction(caller.userId,
                                     body.value(QStringLiteral("chatRef")).toObject(),
                                     result.value(QStringLiteral("id")).toString());
            sendJson(res, 200, result);
        }));
    // Food estimates: analyse, propose, confirm. Confirming adds a food, so a
    // guest's token is refused as confirm-food-add refuses it.
    server.Post("/api/tools/analyze-food-estimate",
                authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_estimates->analyze(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/propose-food-estimate",
                authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_estimates->propose(caller.userId, bodyOf(req)));
                }));
    server.Post(
        "/api/tools/confirm-food-estimate", authed([this](auto& caller, auto& req, auto& res) {
            if (caller.isGuest) {
                sendJson(res, 403, {{QStringLiteral("error"), QStringLiteral("guest_read_only")}});
                return;
            }
            sendJson(res, 200, m_estimates->confirm(caller.userId, bodyOf(req)));
        }));
    server.Post("/api/tools/verify-meal-entries",
                authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    const QJsonObject result = m_days->verifyMealEntries(
                        caller.userId, body.value(QStringLiteral("ids")).toArray());
                    if (body.contains(QStringLiteral("chatRef")) &&
                        result.value(QStringLiteral("verifiedCount")).toInteger() > 0)
                        m_chat->recordAction(caller.userId,
                                             body.value(QStringLiteral("chatRef")).toObject());
                    sendJson(res, 200, result);
                }));

    // --- Training ---------------------------------------------------------------
    server.Post("/api/tools/list-training-types", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_training->listTypes(caller.userId));
                }));
    server.Post("/api/tools/add-training-type", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_training->addType(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/update-training-type",
                authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_training->updateType(caller.userId, bodyOf(req)));
                }));
    server.Post(
        "/api/tools/remove-training-type", authed([this](auto& caller, auto& req, auto& res) {
            sendJson(res, 200, m_training->removeType(caller.userId, text(bodyOf(req), "typeId")));
        }));
    server.Post("/api/tools/log-training", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    sendJson(res, 200,
                             m_training->logTraining(
                                 caller.userId, body.value(QStringLiteral("sessions")).toArray(),
                                 text(body, "localDate")));
                }));
    server.Post("/api/tools/delete-training", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(
                        res, 200,
                        m_training->deleteTraining(
                            caller.userId, bodyOf(req).value(QStringLiteral("ids")).toArray()));
                }));

    // --- Weight ----------------------------------------------------------------
    server.Post("/api/tools/log-weight", authed([this](auto& caller, auto& req, auto& res) {
                    const QJsonObject body = bodyOf(req);
                    // Nothing to weigh is the tool's own refusal, in its
                    // envelope; a weight outside any human range is a bad
                    // request.
                    const QJsonValue kg = body.value(QStringLiteral("weightKg"));
                    if (!kg.isDouble() || !std::isfinite(kg.toDouble()) || kg.toDouble() <= 0)
                        throw RouteError::toolError(QStringLiteral("invalid_input"));
                    if (m_settings.logWeightRefuses)
                        throw RouteError::toolError(QStringLiteral("weight_log_unavailable"));
                    sendJson(res, 200, m_days->logWeightFromBody(caller.userId, body));
                }));
    server.Post("/api/tools/get-weight-history", authed([this](auto& caller, auto& req, auto& res) {
                    sendJsonArray(res, 200, m_days->weightHistory(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/delete-weight", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_days->deleteWeight(caller.userId, bodyOf(req)));
                }));

    // --- Scales ------------------------------------------------------------------
    server.Get("/api/scales", authed([this](auto& caller, auto&, auto& res) {
                   sendJsonArray(res, 200, m_scales->list(caller.userId));
               }));
    server.Post("/api/scales", authed([this](auto& caller, auto& req, auto& res) {
                    if (m_settings.scaleCreateFails) {
                        sendJson(res, 500, {{QStringLiteral("error"), QStringLiteral("internal")}});
                        return;
                    }
                    sendJson(res, 200, m_scales->create(caller.userId, bodyOf(req)));
                }));
    server.Put(R"(/api/scales/([^/]+))", authed([this, empty](auto& caller, auto& req, auto& res) {
                   m_scales->rename(caller.userId, QString::fromStdString(req.matches[1].str()),
                                    bodyOf(req));
                   sendJson(res, 200, empty);
               }));
    server.Delete(R"(/api/scales/([^/]+))",
                  authed([this, empty](auto& caller, auto& req, auto& res) {
                      m_scales->remove(caller.userId, QString::fromStdString(req.matches[1].str()));
                      sendJson(res, 200, empty);
                  }));

    // --- Checkups ---------------------------------------------------------------
    server.Post("/api/tools/log-checkup", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_checkups->logCheckup(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/tools/log-daily-metrics", authed([this](auto& caller, auto& req, auto& res) {
                    sendJson(res, 200, m_checkups->logDailyMetrics(caller.userId, bodyOf(req)));
                }));
    server.Post("/api/checkup/field-config",
                authed([this, empty](auto& caller, auto& req, auto& res) {
                    m_checkups->saveFieldConfig(caller.userId, bodyOf(req));
                    sendJson(res, 200, empty);
                }));
    server.Post("/api/checkup/field-training-link",
                authed([this, empty](auto& caller, auto& req, auto& res) {
                    m_checkups->saveTrainingLink(caller.userId, bodyOf(req));
                    sendJson(res, 200, empty);
                }));

    // --- Chat ------------------------------------------------------------------
    server.Post("/api/chat/record-tool-action", authed([this](auto& caller, auto& req, auto& res) {
                    m_chat->recordAction(caller.userId, bodyOf(req));
                    sendJson(res, 200, {{QStringLiteral("ok"), true}});
                }));
    server.Get("/api/chat/threads", authed([this](auto& caller, auto&, auto& res) {
                   sendJson(res, 200, m_chat->threads(caller.userId));
               }));
    server.Get(
        R"(/api/chat/threads/([^/]+)/messages)", authed([this](auto& caller, auto& req, auto& res) {
            sendJson(res, 200,
                     m_chat->messages(caller.userId, QString::fromStdString(req.matches[1].str())));
        }));
    server.Post("/api/chat", authed([this](auto& caller, auto& req, auto& res) {
                    auto turn = std::make_shared<ScriptedAssistant::Turn>(
                        m_assistant->answerTurn(caller.userId, bodyOf(req)));
                    // A script's own pauses (a slow answer, a tool that takes its
                    // time) count unless the pause was fixed from outside (tests).
                    const bool ownPauses = !m_options.streamPauseMs;
                    const int usualPause = m_settings.streamPauseMs;
                    res.set_header("Cache-Control", "no-cache");
                    res.set_chunked_content_provider(
                        "text/event-stream",
                        [turn, ownPauses, usualPause](size_t, httplib::DataSink& sink) {
                            for (qsizetype i = 0; i < turn->frames.size(); ++i) {
                                const std::string line = "data: " +
                                                         QJsonDocument(turn->frames[i])
                                                             .toJson(QJsonDocument::Compact)
                                                             .toStdString() +
                                                         "\n\n";
                                // The answer is kept whole before its last
                                // frame goes out, so that a client reloading
                                // the moment it ends finds all of it.
                                if (i + 1 == turn->frames.size())
                                    turn->sent(i + 1);
                                if (!sink.write(line.data(), line.size())) {
                                    turn->stopped();
                                    return false;
                                }
                                turn->sent(i + 1);
                                const int own = turn->pausesMs.value(i, -1);
                                std::this_thread::sleep_for(std::chrono::milliseconds(
                                    ownPauses && own >= 0 ? own : usualPause));
                            }
                            const std::string done = "data: [DONE]\n\n";
                            if (!sink.write(done.data(), done.size()))
                                return false;
                            sink.done();
                            return true;
                        });
                }));

    // --- Dictation -------------------------------------------------------------
    server.Post("/api/voice/realtime-session", authed([this](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, m_voice->mintSession(caller.userId));
                }));
    server.Post("/api/voice/cleanup", authed([](auto&, auto& req, auto& res) {
                    const QString dictated = text(bodyOf(req), "text");
                    sendJson(res, 200, {{QStringLiteral("text"), VoiceService::cleanUp(dictated)}});
                }));
    server.Post("/api/voice/transcribe", authed([this](auto&, auto& req, auto& res) {
                    if (!req.is_multipart_form_data() || !req.has_file("audio"))
                        throw RouteError::badRequest(QStringLiteral("invalid_audio"));
                    const httplib::MultipartFormData file = req.get_file_value("audio");
                    if (qsizetype(file.content.size()) > VoiceService::maxRecordingBytes) {
                        sendJson(res, 413,
                                 {{QStringLiteral("error"), QStringLiteral("payload_too_large")}});
                        return;
                    }
                    // 24 kHz mono 16-bit after a 44-byte header, as the app records.
                    const double seconds =
                        std::max<double>(0, double(file.content.size()) - 44) / (24000.0 * 2);
                    sendJson(res, 200,
                             {{QStringLiteral("text"), m_voice->phrase()},
                              {QStringLiteral("durationSeconds"), seconds}});
                }));

    // --- Images ----------------------------------------------------------------
    server.Post("/api/uploads/image", authed([this](auto& caller, auto& req, auto& res) {
                    if (!req.is_multipart_form_data() || !req.has_file("image"))
                        throw RouteError::badRequest(QStringLiteral("invalid_image"));
                    const httplib::MultipartFormData file = req.get_file_value("image");
                    const QString key =
                        m_images->store(caller.userId, QByteArray::fromStdString(file.content),
                                        QString::fromStdString(file.content_type));
                    sendJson(res, 200, {{QStringLiteral("key"), key}});
                }));
    server.Get("/api/uploads/img", authed([this](auto& caller, auto& req, auto& res) {
                   const auto image = m_images->fetch(
                       caller.userId, QString::fromStdString(req.get_param_value("key")));
                   if (!image)
                       throw RouteError::notFound();
                   res.set_content(image->bytes.toStdString(), image->contentType.toStdString());
               }));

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
