// How much memory the stand-in backend takes while many clients read a large
// image slowly: each reader opens a small receive window and reads nothing,
// so the server holds what the kernel has not taken until it gives up.

#include "BackendServer.h"
#include "BenchApplication.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A field of /proc/self/status in bytes ("VmRSS").
double residentBytes() {
    // A size the kernel does not report reads as 0 here: the file cannot be opened, or it has no
    // matching line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The prefix is six characters, so mid(6) leaves the padded number and its unit. The
        // kernel counts in kB, so a value of 2048 gives 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

// A client that asked for `request` and reads nothing of the answer.
int slowReader(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because TCP settles its window scaling in the handshake. A small receive
    // buffer fills after a few kilobytes, and the rest of the answer has to wait on the server's
    // side.
    const int window = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A short send counts as a failure too, since half a request would get no answer. MSG_NOSIGNAL
    // turns a connection closed by the server into an error instead of a SIGPIPE that ends the
    // process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Signs in, uploads one image, then lets all readers ask for it at once. The server object lives
// in this process, so what it buffers shows in the resident size read before and during the stall.
void BM_StandInServesSlowReadersOfALargeImage(benchmark::State& state) {
    ensureBenchApplication();
    const int readers = int(state.range(0));
    QTemporaryDir data;
    QMutex mutex;
    QStringList lines;
    localbackend::BackendServer::Options options;
    options.dataDir = data.filePath(QStringLiteral("backend"));
    // The callback holds `mutex` and `lines` by reference, so both are declared before the server
    // and outlive it.
    options.console = [&](const QString& line) {
        const QMutexLocker lock(&mutex);
        lines.append(line);
    };
    localbackend::BackendServer server(options);
    const int port = server.start();

    httplib::Client http("127.0.0.1", port);
    http.Post("/api/auth/native-send-magic-link", R"({"email":"ada@example.com"})",
              "application/json");
    QString code;
    {
        const QMutexLocker lock(&mutex);
        // The sign-in code is read from the server's console lines. The lock is held while they
        // are joined, as another line may arrive meanwhile; without a match the code is empty.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("code ([A-Z2-9]{6})")).match(lines.join(u'\n'));
        code = match.captured(1);
    }
    const httplib::Result verified =
        http.Post("/api/auth/native-verify-code",
                  QJsonDocument(QJsonObject{{"email", "ada@example.com"}, {"code", code}})
                      .toJson(QJsonDocument::Compact)
                      .toStdString(),
                  "application/json");
    if (!verified || verified->get_header_value("set-auth-token").empty()) {
        state.SkipWithError("could not sign in");
        return;
    }
    const std::string token = verified->get_header_value("set-auth-token");
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    // 9 MiB: a separate copy for each of 160 readers would come to 1440 MiB, one shared copy to 9
    // MiB.
    const std::string image(9 * 1024 * 1024, '\x5a');
    const httplib::Result upload =
        http.Post("/api/uploads/image", headers,
                  httplib::MultipartFormDataItems{{"image", image, "photo.jpg", "image/jpeg"}});
    if (!upload || upload->status != 200) {
        state.SkipWithError("could not upload the image");
        return;
    }
    const QString key =
        QJsonDocument::fromJson(QByteArray::fromStdString(upload->body)).object()["key"].toString();
    // Written out by hand because the readers are bare sockets; the empty line at the end
    // completes the request. The key goes in without its first five characters, percent-encoded so
    // that none of it is taken for query syntax.
    const std::string request =
        "GET /api/uploads/img?key=" + QUrl::toPercentEncoding(key.mid(5)).toStdString() +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
        "\r\nConnection: close\r\n\r\n";

    double grown = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        std::vector<int> fds;
        for (int i = 0; i < readers; ++i)
            fds.push_back(slowReader(port, request));
        // Waits up to 10 seconds per reader for the first bytes, without reading them, so that the
        // answers are under way before memory is measured. The pause after it gives the server
        // time to buffer more.
        for (const int fd : fds) {
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, 10000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Measured while the sockets are still open: closing them ends the stall that makes the
        // server hold data.
        grown = std::max(grown, residentBytes() - before);
        for (const int fd : fds)
            ::close(fd);
    }
    state.counters["resident_MB"] = grown / (1024 * 1024);
    // A growth of 320 MiB over 160 readers reports 2.
    state.counters["per_reader_MB"] = grown / (1024 * 1024) / readers;
    server.stop();
}
BENCHMARK(BM_StandInServesSlowReadersOfALargeImage)
    ->Arg(160)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
