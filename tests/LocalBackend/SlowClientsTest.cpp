#include "BackendCallsTest.h"
#include "BackendServer.h"
#include "support/Await.h"

#include <QElapsedTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of what the process's allocations hold.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// A connection to the backend that sent part of a request and then waits.
int halfOpen(int port, const std::string& part) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL) != ssize_t(part.size())) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection: it reads as ended.
bool closedByServer(int fd) {
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Makes room for `count` descriptors open at once: the soft limit (often
// 1,024) is raised as far as the hard limit allows. Gives why not when the
// hard limit, or the raise, leaves too little room.
std::optional<std::string> roomForDescriptors(rlim_t count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::string("the descriptor limit cannot be read: ") + std::strerror(errno);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < count) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < count)
            return "the hard descriptor limit is " + std::to_string(limit.rlim_max) +
                   ", below the " + std::to_string(count) + " this test needs";
        limit.rlim_cur = count;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("the soft descriptor limit cannot be raised: ") +
                   std::strerror(errno);
    }
    return std::nullopt;
}

class SlowClientsTest : public BackendCallsTest {};

} // namespace

TEST_F(SlowClientsTest, ANormalRequestIsAnsweredWhileHalfSentRequestsWait) {
    constexpr int kHalfOpen = 64;
    const std::string halfHead =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1";
    const std::string halfBody =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"email\":";
    std::vector<int> waiting;
    for (int i = 0; i < kHalfOpen; ++i) {
        const int fd = halfOpen(backend.port(), i % 2 ? halfHead : halfBody);
        ASSERT_GE(fd, 0) << "connection " << i;
        waiting.push_back(fd);
    }

    httplib::Client http("127.0.0.1", backend.port());
    // Generous: the answer is expected at once, not after the waiting
    // connections have timed out one worker-load after another.
    http.set_connection_timeout(10, 0);
    http.set_read_timeout(10, 0);
    QElapsedTimer elapsed;
    elapsed.start();
    const httplib::Result result = http.Post("/api/auth/native-send-magic-link",
                                             R"({"email":"ada@example.com"})", "application/json");
    const qint64 ms = elapsed.elapsed();
    ASSERT_TRUE(result) << "no answer while " << kHalfOpen << " half-sent requests waited";
    EXPECT_EQ(result->status, 200) << result->body;
    std::printf("answered in %lld ms beside %d half-sent requests\n", static_cast<long long>(ms),
                kHalfOpen);
    for (const int fd : waiting)
        ::close(fd);
}

TEST_F(SlowClientsTest, ClientsTricklingTheirRequestsInCannotTakeEveryWorker) {
    // More trickling clients than workers, each sending a byte well within
    // every read time-out, for longer than a request may take.
    constexpr int kTrickling = localbackend::BackendServer::workerThreads + 72;
    const std::string request =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
        std::string(200, 'a');
    // Each client sends its next byte every 300 ms from the moment it
    // connects, so that none waits past a read time-out while the others
    // are still connecting.
    std::mutex mutex;
    std::vector<std::pair<int, std::size_t>> trickling; // socket, bytes sent
    std::atomic<bool> stop = false;
    std::atomic<int> cutOff = 0;
    std::thread trickle([&] {
        while (!stop) {
            int failed = 0;
            {
                const std::lock_guard lock(mutex);
                for (auto& [fd, sent] : trickling) {
                    if (sent < request.size() &&
                        ::send(fd, request.data() + sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++sent;
                    else
                        ++failed;
                }
            }
            cutOff = failed;
            for (int i = 0; i < 6 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Stopped and its sockets closed on every way out, a failed assertion too.
    struct Ending {
        std::atomic<bool>& stop;
        std::thread& trickle;
        std::vector<std::pair<int, std::size_t>>& trickling;
        ~Ending() {
            stop = true;
            if (trickle.joinable())
                trickle.join();
            for (const auto& [fd, sent] : trickling)
                ::close(fd);
        }
    } ending{stop, trickle, trickling};
    for (int i = 0; i < kTrickling; ++i) {
        const int fd = halfOpen(backend.port(), request.substr(0, 1));
        ASSERT_GE(fd, 0) << "connection " << i;
        const std::lock_guard lock(mutex);
        trickling.emplace_back(fd, 1);
    }

    httplib::Client http("127.0.0.1", backend.port());
    http.set_connection_timeout(15, 0);
    http.set_read_timeout(15, 0);
    QElapsedTimer elapsed;
    elapsed.start();
    const httplib::Result result = http.Post("/api/auth/native-send-magic-link",
                                             R"({"email":"ada@example.com"})", "application/json");
    std::printf("answered in %lld ms beside %d trickling clients\n",
                static_cast<long long>(elapsed.elapsed()), kTrickling);
    ASSERT_TRUE(result) << "no answer while " << kTrickling << " clients trickled";
    EXPECT_EQ(result->status, 200) << result->body;

    // The server let go of the trickling clients: their sends now fail.
    const bool letGo = waitUntil([&] { return cutOff == kTrickling; },
                                 (localbackend::BackendServer::requestDeadlineSeconds + 5) * 1000);
    EXPECT_TRUE(letGo) << cutOff << " of " << kTrickling << " cut off";
}

TEST_F(SlowClientsTest, ARequestThatWaitedInTheQueueForLongerThanADeadlineIsStillAnswered) {
    // Every worker is busy with a request whose answer waits for the store,
    // for longer than a request may take to arrive; one more request queues
    // behind them, whole.
    std::unique_lock<std::recursive_mutex> busy = backend.server().store().lock();
    const std::string whole = "GET /api/chat/day-state HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Authorization: Bearer not-a-session\r\nConnection: close\r\n\r\n";
    std::vector<int> working;
    struct Closing {
        std::vector<int>& fds;
        ~Closing() {
            for (const int fd : fds)
                ::close(fd);
        }
    } closing{working};
    for (int i = 0; i < localbackend::BackendServer::workerThreads + 8; ++i) {
        const int fd = halfOpen(backend.port(), whole);
        ASSERT_GE(fd, 0) << "connection " << i;
        working.push_back(fd);
    }
    std::optional<int> status;
    std::thread queued([&] {
        httplib::Client http("127.0.0.1", backend.port());
        http.set_connection_timeout(30, 0);
        http.set_read_timeout(30, 0);
        if (const httplib::Result result =
                http.Post("/api/auth/native-send-magic-link", R"({"email":"ada@example.com"})",
                          "application/json"))
            status = result->status;
    });
    std::this_thread::sleep_for(
        std::chrono::seconds(localbackend::BackendServer::requestDeadlineSeconds + 1));
    busy.unlock();
    queued.join();
    ASSERT_TRUE(status) << "the queued request was closed unanswered";
    EXPECT_EQ(*status, 200);
}

TEST_F(SlowClientsTest, ANormalRequestIsAnsweredWhileABurstOfIdleAndHalfSentConnectionsWaits) {
    // Opened at once, many more than there are workers: connections that
    // send nothing, and others that sent part of a request head or body.
    constexpr int kIdle = 1000;
    constexpr int kHalfOpen = 200;
    // Each connection holds two descriptors here, the test's end and the
    // backend's, beside what the backend and the test keep open anyway.
    if (const auto why = roomForDescriptors(2 * (kIdle + kHalfOpen) + 256))
        GTEST_SKIP() << *why;
    const std::string halfHead =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1";
    const std::string halfBody =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"email\":";
    std::vector<int> waiting;
    struct Closing {
        std::vector<int>& fds;
        ~Closing() {
            for (const int fd : fds)
                ::close(fd);
        }
    } closing{waiting};
    for (int i = 0; i < kIdle + kHalfOpen; ++i) {
        const int fd = halfOpen(backend.port(), i < kIdle ? std::string()
                                                : i % 2   ? halfHead
                                                          : halfBody);
        ASSERT_GE(fd, 0) << "connection " << i;
        waiting.push_back(fd);
    }

    httplib::Client http("127.0.0.1", backend.port());
    http.set_connection_timeout(30, 0);
    http.set_read_timeout(30, 0);
    QElapsedTimer elapsed;
    elapsed.start();
    const httplib::Result result = http.Post("/api/auth/native-send-magic-link",
                                             R"({"email":"ada@example.com"})", "application/json");
    const qint64 ms = elapsed.elapsed();
    ASSERT_TRUE(result) << "no answer beside " << waiting.size() << " waiting connections";
    EXPECT_EQ(result->status, 200) << result->body;
    // Answered before the server gave up on any of them: it did not wait for
    // workers that the waiting connections held.
    int closed = 0;
    for (const int fd : waiting)
        closed += closedByServer(fd) ? 1 : 0;
    EXPECT_EQ(closed, 0) << "answered only after " << closed << " waiting connections were closed";
    std::printf("answered in %lld ms beside %d idle and %d half-sent connections\n",
                static_cast<long long>(ms), kIdle, kHalfOpen);

    // A whole request on one of them is still answered.
    const int last = waiting.at(kIdle - 1);
    const timeval patience{10, 0};
    ::setsockopt(last, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const std::string whole =
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 27\r\n"
        "Connection: close\r\n\r\n{\"email\":\"ada@example.com\"}";
    ASSERT_EQ(::send(last, whole.data(), whole.size(), MSG_NOSIGNAL), ssize_t(whole.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(last, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, size_t(got));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

namespace {

// What the server sent on `fd` until it closed it or `seconds` passed.
std::string answerOn(int fd, int seconds) {
    const timeval patience{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, size_t(got));
    return answer;
}

// The bytes the process's allocations hold now.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace

// A request that stops short of what its head announced is answered as
// broken off once its deadline passes, never just closed.
TEST_F(SlowClientsTest, ARequestThatStopsShortIsAnsweredAsBrokenOffAtItsDeadline) {
    const std::string cases[] = {
        // A body shorter than its length.
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"email\":",
        // A head cut off after its request line.
        "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-",
    };
    std::vector<int> fds;
    struct Closing {
        std::vector<int>& fds;
        ~Closing() {
            for (const int fd : fds)
                ::close(fd);
        }
    } closing{fds};
    for (const std::string& sent : cases) {
        fds.push_back(halfOpen(backend.port(), sent));
        ASSERT_GE(fds.back(), 0);
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        SCOPED_TRACE(cases[i]);
        const std::string answer =
            answerOn(fds[i], localbackend::BackendServer::requestDeadlineSeconds + 5);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    }
}

TEST_F(SlowClientsTest, BodiesTrickledInLargerThanAWorkerHoldsWaitWithoutTakingOne) {
    // More clients than workers, each announcing a body larger than the
    // 64 KiB a connection used to be held for, and sending its start.
    constexpr int kTrickling = localbackend::BackendServer::workerThreads + 16;
    const std::string padding(100 * 1024, 'p');
    const std::string body = R"({"email":"ada@example.com","padding":")" + padding + "\"}";
    const std::string head = "POST /api/auth/native-send-magic-link HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nConnection: close\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    std::vector<int> trickling;
    struct Closing {
        std::vector<int>& fds;
        ~Closing() {
            for (const int fd : fds)
                ::close(fd);
        }
    } closing{trickling};
    for (int i = 0; i < kTrickling; ++i) {
        const int fd = halfOpen(backend.port(), head + body.substr(0, 1024));
        ASSERT_GE(fd, 0) << "connection " << i;
        trickling.push_back(fd);
    }

    httplib::Client http("127.0.0.1", backend.port());
    http.set_connection_timeout(30, 0);
    http.set_read_timeout(30, 0);
    QElapsedTimer elapsed;
    elapsed.start();
    const httplib::Result result = http.Post("/api/auth/native-send-magic-link",
                                             R"({"email":"bob@example.com"})", "application/json");
    const qint64 ms = elapsed.elapsed();
    ASSERT_TRUE(result) << "no answer beside " << kTrickling << " trickling bodies";
    EXPECT_EQ(result->status, 200) << result->body;
    std::printf("answered in %lld ms beside %d trickling large bodies\n",
                static_cast<long long>(ms), kTrickling);

    // Past a read time-out, none of them has been answered or closed: they
    // wait in the room, not on a worker that gives up on them.
    std::this_thread::sleep_for(
        std::chrono::seconds(localbackend::BackendServer::readTimeoutSeconds + 1));
    int heard = 0;
    char byte;
    for (const int fd : trickling)
        heard += ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 ? 1 : 0;
    EXPECT_EQ(heard, 0) << heard << " of " << kTrickling << " were answered or closed early";

    // A body that comes whole in time is answered.
    const int first = trickling.front();
    ASSERT_EQ(::send(first, body.data() + 1024, body.size() - 1024, MSG_NOSIGNAL),
              ssize_t(body.size() - 1024));
    const std::string answer = answerOn(first, 10);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
}

// Many clients that read a large image slowly, or not at all, share the one
// copy the server writes from: memory does not grow by an image per reader.
TEST_F(SlowClientsTest, SlowReadersOfALargeImageShareOneCopyOfIt) {
    const std::string token = signIn("ada@example.com");
    const std::string image(9 * 1024 * 1024, '\x5a');
    httplib::Client http("127.0.0.1", backend.port());
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    const httplib::Result upload =
        http.Post("/api/uploads/image", headers,
                  httplib::MultipartFormDataItems{{"image", image, "photo.jpg", "image/jpeg"}});
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200) << upload->body;
    const QString key =
        QJsonDocument::fromJson(QByteArray::fromStdString(upload->body)).object()["key"].toString();
    const std::string query =
        "/api/uploads/img?key=" + QUrl::toPercentEncoding(key.mid(5)).toStdString();
    // A client that reads at its own pace still gets the image whole.
    const httplib::Result fetched = http.Get(query, headers);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_TRUE(fetched->body == image);
    EXPECT_EQ(fetched->get_header_value_count("Content-Type"), 1u);
    EXPECT_EQ(fetched->get_header_value("Content-Type"), "image/jpeg");

    constexpr int kReaders = 40;
    const std::size_t before = heapInUse();
    std::vector<int> readers;
    struct Closing {
        std::vector<int>& fds;
        ~Closing() {
            for (const int fd : fds)
                ::close(fd);
        }
    } closing{readers};
    const std::string request = "GET " + query +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                                "\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < kReaders; ++i) {
        // A small window: the kernel takes only a part of the image, and the
        // server holds the rest until the client reads, which it does not.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        const int window = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(backend.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  ssize_t(request.size()));
        readers.push_back(fd);
    }
    // Every reader's answer has begun.
    for (const int fd : readers) {
        pollfd ready{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t held = heapInUse() > before ? heapInUse() - before : 0;
    std::printf("%d slow readers of a %zu MB image hold %zu MB\n", kReaders, image.size() >> 20,
                held >> 20);
    EXPECT_LT(held, 4 * image.size()) << (held >> 20) << " MB held";
}
