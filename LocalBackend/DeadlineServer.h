#pragma once

#include <chrono>
#include <cstddef>
#include <httplib.h>
#include <map>
#include <memory>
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
// (its head, and a body of a stated length up to the payload limit), and
// back to the waiting room after each answer, for the next request on it.
// So idle or half-sent connections, however many, do not delay a request
// that comes whole.
//
// Each wait is bounded: the first request's first byte may take the
// keep-alive time from when the server first took the connection up, a
// later one's from the answer before it, and the whole request the request
// deadline from its first byte. A request that began and is not whole by
// then goes to a worker with what came, which answers it as broken off
// (400); a connection that sent nothing is closed. A worker that still reads
// (a body sent in chunks, or after "100 Continue") reads with the per-read
// time-out and a request deadline of its own, counted from when it took the
// request up, so a request that waited in the queue behind slow ones has not
// used any of its time.
//
// A large answer is written a slice at a time from one copy that all the
// answers with the same bytes share, so slow readers of one image do not
// each hold an image.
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

    // What a worker needs of a connection's bytes before it takes it up.
    struct Need {
        enum class Kind {
            head,     // the request head has not come whole yet
            bytes,    // `bytes` in all: the head and its body
            handOver, // the worker reads the rest (or refuses it) itself
        };
        Kind kind = Kind::head;
        std::size_t bytes = 0;
    };
    static Need need(const std::string& data, std::size_t maxBody);

    struct Connection {
        socket_t sock = INVALID_SOCKET;
        std::string received;  // read from it and not yet handled
        Need needed;           // of `received`, once its head has come
        Clock::time_point end; // answered or closed when no whole request has come by then
        bool started = false;  // the request's first byte has come
        bool timedOut = false; // handed over at `end` with what had come
        std::size_t left = 0;  // the requests it may still make
        bool holdsRequest() const;
    };

    bool process_and_close_socket(socket_t sock) override;
    // Answers the one whole request the connection holds, on a worker.
    void serve(Connection connection);
    // Hands the connection to the watcher; closes it once the room is closed.
    void park(Connection connection);
    void watch();
    // Reads what the connection sent, up to a whole request; false when it
    // is gone before one came.
    bool gather(Connection& connection) const;
    // Works out what the connection needs once its head has come.
    void assess(Connection& connection) const;
    void wake() const;
    void openRoom(httplib::TaskQueue* queue);
    void closeRoom();
    void shareLargeAnswer(const httplib::Request& req, httplib::Response& res);

    std::chrono::seconds m_requestDeadline;
    std::size_t m_workers;
    mutable std::mutex m_mutex;
    httplib::TaskQueue* m_queue = nullptr; // while serving
    std::vector<Connection> m_arrivals;    // parked, not yet taken in by the watcher
    bool m_open = false;
    std::thread m_watcher;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::mutex m_answersMutex;
    // Large answers being written, by the hash of their bytes.
    std::multimap<std::size_t, std::weak_ptr<const std::string>> m_answers;
};

} // namespace localbackend
