#include "DeadlineServer.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <poll.h>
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

} // namespace

bool DeadlineServer::process_and_close_socket(socket_t sock) {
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
        const Clock::time_point deadline = first ? firstDeadline : Clock::now() + m_requestDeadline;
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

bool DeadlineServer::awaitRequest(socket_t sock, Clock::time_point end) {
    while (svr_sock_ != INVALID_SOCKET) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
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

} // namespace localbackend
