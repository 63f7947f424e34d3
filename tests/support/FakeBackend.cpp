/*
 * Runs a real HTTP server on a loopback port and answers from routes that the test registers while
 * it runs. One dispatcher records each request, wakes waiting tests, then picks the route and
 * answers from its handler or from a stream the test feeds piece by piece. The test's thread and
 * the server's threads meet in two places, each with its own mutex and condition variable: the
 * shared routes and request log, and the state of each stream.
 */
#include "support/FakeBackend.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>

namespace {

std::string lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

struct FakeBackend::Stream::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> pending;
    bool finished = false;
    bool aborted = false;
    // Set by the destructor, apart from the test's own abort, to release a server thread that
    // still waits for data.
    bool serverStopping = false;
};

namespace {

// Sends what the test wrote so far, waiting for at least one piece or the end;
// false drops the connection.
bool pumpStream(FakeBackend::Stream::State& state, httplib::DataSink& sink) {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] {
        return !state.pending.empty() || state.finished || state.aborted || state.serverStopping;
    });
    while (!state.pending.empty()) {
        // The piece is taken out of the queue and the lock released before the write, so a slow
        // client does not block the test's next write. The loop then looks at the queue again
        // under the lock and picks up pieces added meanwhile.
        std::string piece = std::move(state.pending.front());
        state.pending.pop_front();
        lock.unlock();
        const bool ok = sink.write(piece.data(), piece.size());
        lock.lock();
        if (!ok)
            return false;
    }
    // Checked after the queue is drained, so pieces written before an abort are still offered to
    // the client: write "a", then abort, sends "a" and then drops the connection.
    if (state.aborted || state.serverStopping)
        return false;
    if (state.finished)
        sink.done();
    // Without an end, returning true makes the server call again for more, and that call waits for
    // the next piece.
    return true;
}

} // namespace

struct FakeBackend::Route {
    std::string method;
    std::string path;
    Handler handler;
    // Set for streamed routes, whose handler is then empty; the dispatcher must test this before
    // it calls the handler.
    std::shared_ptr<Stream::State> stream;
    int streamStatus = 200;
    std::vector<std::pair<std::string, std::string>> streamHeaders;
    // When absent, the stream goes out chunked. A declared length larger than what is sent lets a
    // test cut a body short.
    std::optional<std::size_t> declaredLength;
};

struct FakeBackend::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Route> routes;
    std::vector<Request> requests;
    // Keeps hold of each stream registered, so that the destructor can wake them all, including
    // those whose route has since been overridden.
    std::vector<std::shared_ptr<Stream::State>> streams;
};

bool FakeBackend::Request::hasHeader(const std::string& name) const {
    // Names are stored in lower case, so the lookup lowers its argument too and matches in any
    // case.
    return headers.count(lower(name)) > 0;
}

std::string FakeBackend::Request::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

FakeBackend::Response FakeBackend::Response::json(int status, std::string body) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

void FakeBackend::Stream::write(const QByteArray& bytes) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->pending.push_back(bytes.toStdString());
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    m_state->changed.notify_all();
}

void FakeBackend::Stream::finish() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->finished = true;
    }
    m_state->changed.notify_all();
}

void FakeBackend::Stream::abort() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->aborted = true;
    }
    m_state->changed.notify_all();
}

FakeBackend::FakeBackend()
    : m_server(std::make_unique<httplib::Server>())
    , m_shared(std::make_shared<Shared>()) {
    // The dispatcher holds its own reference to the shared state and does not capture the backend
    // itself.
    auto shared = m_shared;
    auto dispatch = [shared](const httplib::Request& req, httplib::Response& res) {
        Request recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        recorded.target = req.target;
        for (const auto& [name, value] : req.params)
            recorded.query.emplace(name, value);
        for (const auto& [name, value] : req.headers)
            recorded.headers.emplace(lower(name), value);
        recorded.body = req.body;
        for (const auto& [name, part] : req.files)
            recorded.parts.push_back({part.name, part.filename, part.content_type, part.content});

        // The route is copied out so that the lock is free while the answer is made. A handler may
        // therefore call on() or requests(), which take the same mutex, without a deadlock.
        std::optional<Route> route;
        {
            std::lock_guard lock(shared->mutex);
            shared->requests.push_back(recorded);
            // The latest registration for a route wins, so a test can change an answer.
            for (auto it = shared->routes.rbegin(); it != shared->routes.rend(); ++it) {
                if (it->method == req.method && it->path == req.path) {
                    route = *it;
                    break;
                }
            }
        }
        // Comes after recording but before the answer, so a test woken here knows the request
        // arrived, not that its response was sent. Requests without a route count as well.
        shared->arrived.notify_all();

        if (!route) {
            res.status = 404;
            res.set_content("no fake route for " + req.method + " " + req.path, "text/plain");
            return;
        }
        if (route->stream) {
            res.status = route->streamStatus;
            // The content type is kept apart from the other headers because the provider calls
            // below take it as an argument.
            std::string contentType = "text/event-stream";
            for (const auto& [name, value] : route->streamHeaders) {
                if (lower(name) == "content-type")
                    contentType = value;
                else
                    res.set_header(name, value);
            }
            // Requests to the same route share this one state: a piece sent to one is gone for the
            // others, and once finished, the stream ends at once for later requests.
            auto state = route->stream;
            if (route->declaredLength) {
                res.set_content_provider(*route->declaredLength, contentType,
                                         [state](size_t, size_t, httplib::DataSink& sink) {
                                             return pumpStream(*state, sink);
                                         });
            } else {
                res.set_chunked_content_provider(
                    contentType,
                    [state](size_t, httplib::DataSink& sink) { return pumpStream(*state, sink); });
            }
            return;
        }
        // Runs on a server thread, so whatever the handler shares with the test needs its own
        // protection.
        const Response answer = route->handler(recorded);
        res.status = answer.status;
        std::string contentType;
        for (const auto& [name, value] : answer.headers) {
            if (lower(name) == "content-type")
                contentType = value;
            else
                res.set_header(name, value);
        }
        res.body = answer.body;
        if (!contentType.empty())
            res.set_header("Content-Type", contentType);
    };
    // The patterns match every path, so unknown ones also reach the dispatcher, where they are
    // recorded and get the 404 above.
    m_server->Get(".*", dispatch);
    m_server->Post(".*", dispatch);
    m_server->Put(".*", dispatch);
    m_server->Delete(".*", dispatch);
    m_server->Patch(".*", dispatch);
    // Binding happens before the thread starts, so the port is known by the time baseUrl() can be
    // called.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits until the server runs, so that the stop() in the destructor finds a running server
    // even if the backend is destroyed at once.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBackend::~FakeBackend() {
    {
        std::lock_guard lock(m_shared->mutex);
        // Streams are woken before the server stops: a thread still waiting in pumpStream would
        // otherwise keep the join below from returning. The locks are taken in the order shared,
        // then stream.
        for (const auto& state : m_shared->streams) {
            std::lock_guard streamLock(state->mutex);
            state->serverStopping = true;
            state->changed.notify_all();
        }
    }
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QUrl FakeBackend::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeBackend::on(const std::string& method, const std::string& path, Response response) {
    on(method, path, Handler([response](const Request&) { return response; }));
}

void FakeBackend::on(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->routes.push_back({method, path, std::move(handler), nullptr, 200, {}, std::nullopt});
}

FakeBackend::Stream FakeBackend::onStream(const std::string& method, const std::string& path,
                                          int status,
                                          std::vector<std::pair<std::string, std::string>> headers,
                                          std::optional<std::size_t> declaredLength) {
    // The returned handle and the route share one state, so the test may write before a request
    // arrives; the pieces wait in the queue.
    Stream stream;
    stream.m_state = std::make_shared<Stream::State>();
    std::lock_guard lock(m_shared->mutex);
    m_shared->streams.push_back(stream.m_state);
    m_shared->routes.push_back(
        {method, path, nullptr, stream.m_state, status, std::move(headers), declaredLength});
    return stream;
}

std::vector<FakeBackend::Request> FakeBackend::requests() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->requests;
}

void FakeBackend::forgetRequests() {
    std::lock_guard lock(m_shared->mutex);
    // Also restarts the count for waitForRequests: after three requests and this call, waiting for
    // 1 needs a new one.
    m_shared->requests.clear();
}

std::size_t FakeBackend::requestCount() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->requests.size();
}

bool FakeBackend::waitForRequests(std::size_t n, int timeoutMs) const {
    std::unique_lock lock(m_shared->mutex);
    // Compares the total logged so far, so it returns true at once if n has already been reached,
    // and false if the time runs out first.
    return m_shared->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_shared->requests.size() >= n; });
}
