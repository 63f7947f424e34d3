#pragma once

#include <chrono>
#include <cstddef>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace localbackend {

// The library's server, with its request handling (process_request) run by
// `workers` threads, and a waiting room in front of them: a connection holds
// no worker while it waits for a request or while the request's bytes come
// in. One watcher thread polls every waiting connection and gathers what it
// sends; a connection goes to a worker only once it holds a whole request
// (its head, and its body up to a size), and back to the waiting room after
// each answer, for the next request on it. So idle or half-sent connections,
// however many, do not delay a request that comes whole.
//
// Each wait is bounded: the first request's first byte may take the
// keep-alive time from when the server first took the connection up, a
// later one's from the answer before it, and the whole request the request
// deadline from its first byte. A worker that still reads (a large body)
// reads with the per-read time-out and a request deadline of its own,
// counted from when it took the request up, so a request that waited in the
// queue behind slow ones has not used any of its time.
class DeadlineServer final : public httplib::Server {
public:
    DeadlineServer(std::chrono::seconds requestDeadline, std::size_t workers);
    ~DeadlineServer() override;
    DeadlineServer(const DeadlineServer&) = delete;
    DeadlineServer& operator=(const DeadlineServer&) = delete;

    // Lets the bound socket keep as many connections waiting to be taken up
    // as the system allows: the library's short queue makes a burst of
    // connections wait in the kernel for seconds before the server sees them.
    void widenBacklog();

private:
    using Clock = std::chrono::steady_clock;
    class Queue;

    struct Connection {
        socket_t sock = INVALID_SOCKET;
        std::string received;  // read from it and not yet handled
        Clock::time_point end; // closed when no whole request has come by then
        bool started = false;  // the request's first byte has come
        std::size_t left = 0;  // the requests it may still make
    };

    bool process_and_close_socket(socket_t sock) override;
    // Answers the one whole request the connection holds, on a worker.
    void serve(Connection connection);
    // Hands the connection to the watcher; closes it once the room is closed.
    void park(Connection connection);
    void watch();
    // Reads what the connection sent; false when it is gone or sent too
    // much to hold a request.
    bool gather(Connection& connection) const;
    void wake() const;
    void openRoom(httplib::TaskQueue* queue);
    void closeRoom();

    std::chrono::seconds m_requestDeadline;
    std::size_t m_workers;
    mutable std::mutex m_mutex;
    httplib::TaskQueue* m_queue = nullptr; // while serving
    std::vector<Connection> m_arrivals;    // parked, not yet taken in by the watcher
    bool m_open = false;
    std::thread m_watcher;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};

} // namespace localbackend
