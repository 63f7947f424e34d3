#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A backend on 127.0.0.1 with an ephemeral port, served from its own thread.
// Each test registers the answers it needs; every request is recorded.
class FakeBackend {
public:
    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string target; // path and query exactly as sent
        std::multimap<std::string, std::string> query;
        std::multimap<std::string, std::string> headers; // names lower-cased
        // The raw body; empty for a multipart/form-data request, whose
        // parts the server parses into `parts` instead.
        std::string body;
        struct Part {
            std::string name;
            std::string filename;
            std::string contentType;
            std::string content;
        };
        std::vector<Part> parts;

        bool hasHeader(const std::string& name) const;
        std::string header(const std::string& name) const; // empty when absent
        QByteArray bodyBytes() const { return QByteArray::fromStdString(body); }
    };

    struct Response {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        static Response json(int status, std::string body);
    };

    // A body the test writes piece by piece; the server sends each piece as
    // it is written (chunked transfer), and ends the body on finish().
    class Stream {
    public:
        struct State;
        void write(const QByteArray& bytes);
        void finish();
        // Drops the connection without ending the body.
        void abort();

    private:
        friend class FakeBackend;
        std::shared_ptr<State> m_state;
    };

    using Handler = std::function<Response(const Request&)>;

    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    int port() const { return m_port; }

    void on(const std::string& method, const std::string& path, Response response);
    void on(const std::string& method, const std::string& path, Handler handler);
    // Answers `method path` with the given status and headers and a body that
    // the returned stream controls, sent chunked. With a declared length the
    // body is sent with that Content-Length instead, so that aborting it short
    // is a broken transfer every client notices (a chunked body dropped
    // mid-way can look like a normal end to some clients).
    Stream onStream(const std::string& method, const std::string& path, int status = 200,
                    std::vector<std::pair<std::string, std::string>> headers = {},
                    std::optional<std::size_t> declaredLength = std::nullopt);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // Drops the requests recorded so far.
    void forgetRequests();
    // Blocks up to `timeoutMs` for the n-th request (1-based) to arrive.
    bool waitForRequests(std::size_t n, int timeoutMs = 5000) const;

private:
    struct Route;
    struct Shared;

    std::unique_ptr<httplib::Server> m_server;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    int m_port = 0;
};
