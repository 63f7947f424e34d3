#include "DeadlineServer.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace localbackend {

namespace {

// The socket of one connection, as the library's request reader sees it, with
// a whole deadline for reading one request: each read waits at most the read
// time-out and never past the deadline, so a client that sends a byte now and
// then cannot hold a worker for longer. Writing (an answer streamed for as
// long as it takes) has only the write time-out of each write.
class DeadlineStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineStream(socket_t sock, std::string received, Clock::time_point deadline,
                   std::chrono::milliseconds readWait, std::chrono::milliseconds writeWait)
        : m_sock(sock)
        , m_data(std::move(received))
        , m_deadline(deadline)
        , m_readWait(readWait)
        , m_writeWait(writeWait) {}

    bool is_readable() const override { return m_begin < m_data.size() || waitToRead(); }

    bool is_writable() const override { return poll(POLLOUT, m_writeWait) && isAlive(); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_data.size()) {
            if (!waitToRead())
                return -1;
            char buffer[4096];
            ssize_t received;
            do {
                received = ::recv(m_sock, buffer, sizeof buffer, 0);
            } while (received < 0 && errno == EINTR);
            if (received <= 0)
                return received;
            m_data.assign(buffer, size_t(received));
            m_begin = 0;
        }
        const size_t n = std::min(size, m_data.size() - m_begin);
        std::memcpy(ptr, m_data.data() + m_begin, n);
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

    // What was read from the connection and not yet taken: the start of the
    // next request of a client that sent it at once.
    std::string unread() && {
        m_data.erase(0, m_begin);
        m_begin = 0;
        return std::move(m_data);
    }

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
    std::string m_data;
    size_t m_begin = 0;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_readWait;
    std::chrono::milliseconds m_writeWait;
};

// A head longer than this goes to a worker as it comes, which refuses it.
constexpr size_t kMaxHead = 64 * 1024;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// How much of what a connection sent a worker needs to answer without
// waiting: a whole request head and, for a body of a known length up to
// `maxBody`, that body. A client that waits for "100 Continue" or sends its
// body in chunks, or whose head or body is too large to hold, is handed over
// with its head (the worker refuses what is too large).
DeadlineServer::Need DeadlineServer::need(const std::string& data, size_t maxBody) {
    const size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return data.size() > kMaxHead ? Need{Need::Kind::handOver} : Need{Need::Kind::head};
    size_t length = 0;
    size_t line = data.find("\r\n");
    while (line < headEnd) {
        const size_t start = line + 2;
        line = data.find("\r\n", start);
        const size_t colon = data.find(':', start);
        if (colon >= line)
            continue;
        const std::string name = lowered(data.substr(start, colon - start));
        if (name == "expect" || name == "transfer-encoding")
            return {Need::Kind::handOver};
        if (name == "content-length") {
            char* stop = nullptr;
            const unsigned long long value = std::strtoull(data.c_str() + colon + 1, &stop, 10);
            if (value > maxBody)
                return {Need::Kind::handOver};
            length = size_t(value);
        }
    }
    return {Need::Kind::bytes, headEnd + 4 + length};
}

bool DeadlineServer::Connection::holdsRequest() const {
    switch (needed.kind) {
    case Need::Kind::head:
        return false;
    case Need::Kind::handOver:
        return true;
    case Need::Kind::bytes:
        return received.size() >= needed.bytes;
    }
    return false;
}

namespace {

// An answer larger than this is written from one copy that every request
// answered with the same bytes shares, a slice at a time.
constexpr size_t kSharedAnswer = 1024 * 1024;
constexpr size_t kAnswerSlice = 64 * 1024;

void closeSocket(socket_t sock) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

} // namespace

// The library's thread pool, with the waiting room open while it serves:
// the room is closed (its connections closed) before the pool stops, so
// that nothing is handed to a pool that is gone.
class DeadlineServer::Queue final : public httplib::TaskQueue {
public:
    Queue(DeadlineServer& server, size_t workers)
        : m_server(server)
        , m_pool(workers) {
        m_server.openRoom(this);
    }

    void enqueue(std::function<void()> fn) override { m_pool.enqueue(std::move(fn)); }

    void shutdown() override {
        m_server.closeRoom();
        m_pool.shutdown();
    }

private:
    DeadlineServer& m_server;
    httplib::ThreadPool m_pool;
};

DeadlineServer::DeadlineServer(std::chrono::seconds requestDeadline, size_t workers)
    : m_requestDeadline(requestDeadline)
    , m_workers(workers) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make the waiting room's wake-up pipe");
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    new_task_queue = [this] { return new Queue(*this, m_workers); };
    set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        shareLargeAnswer(req, res);
    });
}

// A large answer (an image) stays in memory for as long as its client takes
// to read it, and a slow client takes long: each answer's own copy would
// make memory grow with every slow reader. Answers with the same bytes share
// one copy instead, which goes once the last of them is written.
void DeadlineServer::shareLargeAnswer(const httplib::Request& req, httplib::Response& res) {
    if (res.body.size() < kSharedAnswer || req.method == "HEAD" || !req.ranges.empty())
        return;
    const size_t hash = std::hash<std::string>{}(res.body);
    std::shared_ptr<const std::string> shared;
    {
        const std::lock_guard lock(m_answersMutex);
        for (auto it = m_answers.begin(); it != m_answers.end();) {
            std::shared_ptr<const std::string> held = it->second.lock();
            if (!held) {
                it = m_answers.erase(it);
                continue;
            }
            if (it->first == hash && *held == res.body)
                shared = std::move(held);
            ++it;
        }
        if (!shared) {
            shared = std::make_shared<const std::string>(std::move(res.body));
            m_answers.emplace(hash, shared);
        }
    }
    // Assigning an empty text would keep the copy's memory: it is let go.
    std::string().swap(res.body);
    // The provider's own Content-Type is the one the answer had.
    const std::string type = res.get_header_value("Content-Type");
    const size_t length = shared->size();
    res.set_content_provider(length, type,
                             [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset,
                                                   std::min(kAnswerSlice, shared->size() - offset));
                             });
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", type);
}

DeadlineServer::~DeadlineServer() {
    closeRoom();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void DeadlineServer::widenBacklog() {
    // Listening again on a listening socket only changes its queue's length.
    if (svr_sock_ != INVALID_SOCKET)
        ::listen(svr_sock_, SOMAXCONN);
}

void DeadlineServer::openRoom(httplib::TaskQueue* queue) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue = queue;
        m_open = true;
    }
    m_watcher = std::thread([this] { watch(); });
}

void DeadlineServer::closeRoom() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_open)
            return;
        m_open = false;
        m_queue = nullptr;
    }
    wake();
    if (m_watcher.joinable())
        m_watcher.join();
}

void DeadlineServer::wake() const {
    const char byte = 1;
    // A full pipe already wakes the watcher.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
    // The first request's first byte may take the keep-alive time from now.
    Connection connection;
    connection.sock = sock;
    connection.end = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    connection.left = keep_alive_max_count_;
    park(std::move(connection));
    return true;
}

void DeadlineServer::park(Connection connection) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_open && svr_sock_ != INVALID_SOCKET) {
            m_arrivals.push_back(std::move(connection));
            connection.sock = INVALID_SOCKET;
        }
    }
    if (connection.sock != INVALID_SOCKET) {
        closeSocket(connection.sock);
        return;
    }
    wake();
}

void DeadlineServer::serve(Connection connection) {
    if (svr_sock_ == INVALID_SOCKET) {
        closeSocket(connection.sock);
        return;
    }
    const std::chrono::milliseconds readWait =
        std::chrono::seconds(read_timeout_sec_) +
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(read_timeout_usec_));
    const std::chrono::milliseconds writeWait =
        std::chrono::seconds(write_timeout_sec_) +
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::microseconds(write_timeout_usec_));
    // What is left to read, the worker reads within a deadline of its own;
    // a request that ran out of time in the room has none left.
    const Clock::time_point deadline =
        connection.timedOut ? Clock::now() : Clock::now() + m_requestDeadline;
    DeadlineStream stream(connection.sock, std::move(connection.received), deadline, readWait,
                          writeWait);
    bool closed = false;
    const bool served = process_request(stream, connection.left <= 1, closed, nullptr);
    if (!served || closed || connection.left <= 1) {
        closeSocket(connection.sock);
        return;
    }
    // Back to the room, to wait for the next request.
    Connection next;
    next.sock = connection.sock;
    next.received = std::move(stream).unread();
    next.end = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    next.started = !next.received.empty();
    if (next.started)
        next.end = Clock::now() + m_requestDeadline;
    next.left = connection.left - 1;
    assess(next);
    park(std::move(next));
}

void DeadlineServer::assess(Connection& connection) const {
    if (connection.needed.kind == Need::Kind::head && !connection.received.empty())
        connection.needed = need(connection.received, payload_max_length_);
}

bool DeadlineServer::gather(Connection& connection) const {
    char buffer[16 * 1024];
    // What comes after a whole request (the next one of a client that does
    // not wait for the answer) is read by the worker.
    while (!connection.holdsRequest()) {
        const ssize_t got = ::recv(connection.sock, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            if (!connection.started) {
                // The whole request may take the deadline from its first byte.
                connection.started = true;
                connection.end = Clock::now() + m_requestDeadline;
            }
            connection.received.append(buffer, size_t(got));
            assess(connection);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // The end of the stream, or an error: what came may still be whole.
        return connection.holdsRequest();
    }
    return true;
}

void DeadlineServer::watch() {
    std::vector<Connection> waiting;
    std::vector<pollfd> fds;
    const auto handOver = [this](Connection& connection) {
        std::unique_lock lock(m_mutex);
        if (!m_open || !m_queue) {
            lock.unlock();
            closeSocket(connection.sock);
            return;
        }
        auto* held = new Connection(std::move(connection));
        m_queue->enqueue([this, held] {
            serve(std::move(*held));
            delete held;
        });
    };
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_open)
                break;
            for (Connection& arrived : m_arrivals)
                waiting.push_back(std::move(arrived));
            m_arrivals.clear();
        }
        // What a worker can answer now goes to one; what has waited too long
        // is closed.
        const Clock::time_point now = Clock::now();
        Clock::time_point nearest = now + std::chrono::seconds(1);
        for (size_t i = 0; i < waiting.size();) {
            Connection& connection = waiting[i];
            const bool whole = connection.holdsRequest();
            if (whole || connection.end <= now) {
                // A request that began and did not come whole in time is
                // answered as one that broke off (a worker reads what came
                // and finds the rest missing); a connection that sent
                // nothing is closed.
                connection.timedOut = !whole;
                if (whole || connection.started)
                    handOver(connection);
                else
                    closeSocket(connection.sock);
                connection = std::move(waiting.back());
                waiting.pop_back();
                continue;
            }
            nearest = std::min(nearest, connection.end);
            ++i;
        }
        fds.assign(1, pollfd{m_wakeRead, POLLIN, 0});
        for (const Connection& connection : waiting)
            fds.push_back(pollfd{connection.sock, POLLIN, 0});
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - now);
        const int ready = ::poll(fds.data(), nfds_t(fds.size()),
                                 int(std::max<std::chrono::milliseconds::rep>(wait.count(), 1)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0) {
            char drained[256];
            while (::read(m_wakeRead, drained, sizeof drained) > 0) {
            }
        }
        // From the back, so that removing one leaves the others' places.
        for (size_t i = waiting.size(); i-- > 0;) {
            if (fds[i + 1].revents == 0)
                continue;
            Connection& connection = waiting[i];
            if (gather(connection))
                continue; // handed over or kept on the next turn
            closeSocket(connection.sock);
            connection = std::move(waiting.back());
            waiting.pop_back();
        }
    }
    const std::lock_guard lock(m_mutex);
    for (Connection& arrived : m_arrivals)
        waiting.push_back(std::move(arrived));
    m_arrivals.clear();
    for (const Connection& connection : waiting)
        closeSocket(connection.sock);
}

} // namespace localbackend
