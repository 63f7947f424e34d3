#pragma once

#include <chrono>
#include <httplib.h>

namespace localbackend {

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

    bool process_and_close_socket(socket_t sock) override;
    // Waits for the first byte of a request until `end`, in short steps so
    // that stopping the server ends the wait.
    bool awaitRequest(socket_t sock, Clock::time_point end);

    std::chrono::seconds m_requestDeadline;
};

} // namespace localbackend
