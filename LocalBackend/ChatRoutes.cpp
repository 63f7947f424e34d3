/*
 * Maps the chat, voice and image URLs onto their services: a handler takes the caller that
 * routes.authed() supplies, turns the request into plain arguments and sends back what the service
 * returns. The chat answer alone is streamed; its turn is worked out in full first and then played
 * out frame by frame as server-sent events. Handlers hold the services and settings by reference,
 * so these must outlive the server.
 */
#include "BackendSettings.h"
#include "ChatService.h"
#include "ImageService.h"
#include "RouteError.h"
#include "Routes.h"
#include "ScriptedAssistant.h"
#include "VoiceService.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace localbackend {

void addChatRoutes(RouteTable& routes, ChatService& chat, ScriptedAssistant& assistant,
                   const BackendSettings& settings, bool scriptPauses) {
    httplib::Server& server = routes.server();
    server.Post("/api/chat/record-tool-action",
                routes.authed([&chat](auto& caller, auto& req, auto& res) {
                    chat.recordAction(caller.userId, bodyOf(req));
                    sendJson(res, 200, {{QStringLiteral("ok"), true}});
                }));
    server.Get("/api/chat/threads", routes.authed([&chat](auto& caller, auto&, auto& res) {
        sendJson(res, 200, chat.threads(caller.userId));
    }));
    // The pattern takes exactly one path segment as the thread id, which arrives as matches[1].
    server.Get(R"(/api/chat/threads/([^/]+)/messages)",
               routes.authed([&chat](auto& caller, auto& req, auto& res) {
                   sendJson(
                       res, 200,
                       chat.messages(caller.userId, QString::fromStdString(req.matches[1].str())));
               }));
    server.Post("/api/chat", routes.authed([&assistant, &settings,
                                            scriptPauses](auto& caller, auto& req, auto& res) {
        // Shared, because the content provider below runs after this handler has returned and has
        // to keep the turn alive. Since the turn is computed here, anything it throws comes before
        // the stream has begun.
        auto turn = std::make_shared<ScriptedAssistant::Turn>(
            assistant.answerTurn(caller.userId, bodyOf(req)));
        const bool ownPauses = scriptPauses;
        const int usualPause = settings.streamPauseMs;
        res.set_header("Cache-Control", "no-cache");
        // One call of the provider sends the whole answer, so the offset it is given goes unused
        // and a server thread is occupied until the last frame is out.
        res.set_chunked_content_provider("text/event-stream", [turn, ownPauses, usualPause](
                                                                  size_t, httplib::DataSink& sink) {
            // sent() gets the count of frames out so far. With three frames the calls are sent(1),
            // sent(2), then sent(3) both before and after the last write, so it has to bear the
            // same count twice.
            for (qsizetype i = 0; i < turn->frames.size(); ++i) {
                const std::string line =
                    "data: " +
                    QJsonDocument(turn->frames[i]).toJson(QJsonDocument::Compact).toStdString() +
                    "\n\n";
                // The answer is kept whole before its last
                // frame goes out, so that a client reloading
                // the moment it ends finds all of it.
                if (i + 1 == turn->frames.size())
                    turn->sent(i + 1);
                // A failed write means the client has gone: the turn is told, and returning false
                // ends the response.
                if (!sink.write(line.data(), line.size())) {
                    turn->stopped();
                    return false;
                }
                turn->sent(i + 1);
                // -1 stands for a frame without a pause of its own, while 0 is a real one that
                // does not wait. A frame asking for 200 ms waits that long if scriptPauses is set,
                // and otherwise the usual pause, 40 ms by default.
                const int own = turn->pausesMs.value(i, -1);
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(ownPauses && own >= 0 ? own : usualPause));
            }
            const std::string done = "data: [DONE]\n\n";
            if (!sink.write(done.data(), done.size()))
                return false;
            // Ends the chunked body. Without it httplib would call the provider again and the
            // frames would be sent a second time.
            sink.done();
            return true;
        });
    }));
}

void addVoiceRoutes(RouteTable& routes, VoiceService& voice) {
    httplib::Server& server = routes.server();
    server.Post("/api/voice/realtime-session",
                routes.authed([&voice](auto& caller, auto&, auto& res) {
                    sendJson(res, 200, voice.mintSession(caller.userId));
                }));
    server.Post("/api/voice/cleanup", routes.authed([](auto&, auto& req, auto& res) {
        const QString dictated = text(bodyOf(req), "text");
        sendJson(res, 200, {{QStringLiteral("text"), VoiceService::cleanUp(dictated)}});
    }));
    server.Post("/api/voice/transcribe", routes.authed([&voice](auto&, auto& req, auto& res) {
        if (!req.is_multipart_form_data() || !req.has_file("audio"))
            throw RouteError::badRequest(QStringLiteral("invalid_audio"));
        const httplib::MultipartFormData file = req.get_file_value("audio");
        // A recording of exactly the limit passes; one byte more is answered 413.
        if (qsizetype(file.content.size()) > VoiceService::maxRecordingBytes) {
            sendJson(res, 413, {{QStringLiteral("error"), QStringLiteral("payload_too_large")}});
            return;
        }
        // 24 kHz mono 16-bit after a 44-byte header, as the app records.
        const double seconds =
            std::max<double>(0, double(file.content.size()) - 44) / (24000.0 * 2);
        // The text is the configured phrase whatever the audio holds; only the length depends on
        // the upload. 96,044 bytes make 96,000 / 48,000 = 2 seconds, and 44 bytes or fewer make 0.
        sendJson(res, 200,
                 {{QStringLiteral("text"), voice.phrase()},
                  {QStringLiteral("durationSeconds"), seconds}});
    }));
}

void addImageRoutes(RouteTable& routes, ImageService& images) {
    httplib::Server& server = routes.server();
    server.Post("/api/uploads/image", routes.authed([&images](auto& caller, auto& req, auto& res) {
        if (!req.is_multipart_form_data() || !req.has_file("image"))
            throw RouteError::badRequest(QStringLiteral("invalid_image"));
        const httplib::MultipartFormData file = req.get_file_value("image");
        // The content type is the one the client declared for the part, and it goes to the store
        // together with the bytes.
        const QString key = images.store(caller.userId, QByteArray::fromStdString(file.content),
                                         QString::fromStdString(file.content_type));
        sendJson(res, 200, {{QStringLiteral("key"), key}});
    }));
    server.Get("/api/uploads/img", routes.authed([&images](auto& caller, auto& req, auto& res) {
        // The lookup takes the caller's id along with the key, and an empty result becomes a
        // not-found error. A request without a key looks up the empty string.
        const auto image =
            images.fetch(caller.userId, QString::fromStdString(req.get_param_value("key")));
        if (!image)
            throw RouteError::notFound();
        res.set_content(image->bytes.toStdString(), image->contentType.toStdString());
    }));
}

} // namespace localbackend
