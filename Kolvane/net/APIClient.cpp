#include "net/APIClient.h"

#include "net/ImageUploadResponse.h"
#include "net/KeychainStore.h"
#include "net/LogRedaction.h"
#include "net/MultipartBody.h"
#include "net/NetworkFailure.h"
#include "net/ResetBody.h"
#include "net/RestMutationSignal.h"
#include "platform/FileSystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcoronetworkreply.h>

#include <cxxabi.h>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcAPIClient, "com.kolvane.app.APIClient")

namespace {

// How many redirects an image fetch follows before it gives up.
constexpr int kMaxRedirects = 20;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// What a finished transfer gave.
struct Answer {
    enum class Kind {
        http,      // an HTTP answer with a status, whatever the status
        transport, // the transfer did not complete
        nonHTTP    // it completed without an HTTP status
    };
    Kind kind = Kind::transport;
    int status = 0;
    QByteArray body;
    QString failure;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

Answer readAnswer(QNetworkReply* reply) {
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (!status.isValid() ? error != QNetworkReply::NoError : isTransportFailure(error)) {
        answer.kind = Answer::Kind::transport;
        answer.failure = reply->errorString();
        return answer;
    }
    if (!status.isValid()) {
        answer.kind = Answer::Kind::nonHTTP;
        answer.failure = QStringLiteral("non-HTTP response");
        return answer;
    }
    answer.kind = Answer::Kind::http;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        answer.headers.append({pair.first, pair.second});
    return answer;
}

// Throws transport unless an HTTP answer arrived; a failed transfer is logged
// with `logPrefix` before the platform's description.
void requireHTTPAnswer(const Answer& answer, const QString& logPrefix) {
    switch (answer.kind) {
    case Answer::Kind::transport:
        qCCritical(lcAPIClient).noquote() << logPrefix + answer.failure;
        throw APIError::transport(answer.failure);
    case Answer::Kind::nonHTTP:
        throw APIError::transport(answer.failure);
    case Answer::Kind::http:
        break;
    }
}

// What a log line says about a failed answer: its error code and its length.
// A body may hold anything the user told the app (names, addresses, meals,
// weights, transcripts) and credentials, so none of its text is logged; the
// error itself keeps the whole text for its callers.
QString loggedBody(const QByteArray& body) {
    return LogRedaction::failedBodySummary(body);
}

// The backend's error body for 400, 409, 410 and 429.
struct ErrorEnvelope {
    QString error;
    std::optional<qint64> attemptsLeft;

    static ErrorEnvelope fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("error")),
                json.readIfPresent<qint64>(QStringLiteral("attemptsLeft"))};
    }
};

// The case that a status and error body name, or nothing.
std::optional<APIError> errorFromEnvelope(int status, const QByteArray& body) {
    ErrorEnvelope envelope;
    try {
        envelope = JsonReader::parse(body).read<ErrorEnvelope>();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    const QString& code = envelope.error;
    switch (status) {
    case 400:
        if (code == QLatin1String("invalid_email"))
            return APIError::emailInvalid();
        if (code == QLatin1String("invalid_token"))
            return APIError::emailMagicLinkInvalidToken();
        if (code == QLatin1String("invalid_code"))
            return APIError::emailCodeInvalid(envelope.attemptsLeft.value_or(0));
        if (code == QLatin1String("code_invalidated"))
            return APIError::emailCodeInvalidated();
        break;
    case 409:
        if (code == QLatin1String("already_used"))
            return APIError::emailMagicLinkAlreadyUsed();
        break;
    case 410:
        if (code == QLatin1String("expired"))
            return APIError::emailMagicLinkExpired();
        break;
    case 429:
        if (code == QLatin1String("rate_limited"))
            return APIError::rateLimited();
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Every query name and value fully percent-encoded, so that no text can add a
// parameter or end the query; a name without a value stands alone.
QString encodedQuery(const QList<URLQueryItem>& items) {
    QStringList pairs;
    pairs.reserve(items.size());
    for (const URLQueryItem& item : items) {
        QString pair = QString::fromLatin1(QUrl::toPercentEncoding(item.name));
        if (item.value)
            pair += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(*item.value));
        pairs << pair;
    }
    return pairs.join(QLatin1Char('&'));
}

// The base URL's path without a trailing slash, so that a route's path
// (which begins with "/") follows it directly.
QString basePath(const QUrl& base) {
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::optional<QUrl> routeURL(const QUrl& base, const EndpointRequest& endpoint) {
    // Routes live under "/api/"; anything else, the empty path of a route
    // whose id could not be used included, is not a request to make.
    if (!endpoint.path.startsWith(QLatin1String("/api/")))
        return std::nullopt;
    QUrl url = base;
    // Tolerant mode keeps the escapes of ids already in the path and encodes
    // whatever a path may not hold, "?" and "#" included.
    url.setPath(basePath(base) + endpoint.path, QUrl::TolerantMode);
    url.setQuery(QString());
    url.setFragment(QString());
    // No items, no "?" at all.
    if (!endpoint.query.isEmpty())
        url.setQuery(encodedQuery(endpoint.query), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

bool followsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray uppercaseUuid() {
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
}

} // namespace

QByteArray APIClient::Response::header(const QByteArray& name) const {
    for (const auto& [field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

APIClient::APIClient(QUrl baseURL, KeychainStore* keychain, QNetworkAccessManager* network,
                     RestMutationSignal* mutations, QObject* parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_keychain(keychain)
    , m_network(network)
    , m_mutations(mutations) {}

APIClient::~APIClient() {
    // Aborting answers the awaiting coroutines at once, with a transport
    // error, while the client is still whole.
    for (QNetworkReply* reply : std::exchange(m_inFlight, {}))
        reply->abort();
}

QNetworkReply* APIClient::track(QNetworkReply* reply) {
    m_inFlight.insert(reply);
    connect(reply, &QObject::destroyed, this, [this, reply] { m_inFlight.remove(reply); });
    return reply;
}

QUrl APIClient::defaultBaseURL() {
    static const QUrl url = [] {
        QUrl origin(QStringLiteral(KOLVANE_BACKEND_ORIGIN), QUrl::StrictMode);
        Q_ASSERT_X(origin.isValid() && !origin.isRelative(), "APIClient",
                   "KOLVANE_BACKEND_ORIGIN must be an absolute URL");
        return origin;
    }();
    return url;
}

QNetworkRequest APIClient::baseRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_transferTimeout.count()));
    return request;
}

void APIClient::authorize(QNetworkRequest& request) const {
    // Read anew for every request: a sign-in or sign-out takes effect at once.
    const std::optional<SessionPayload> session = m_keychain->load();
    if (!session)
        throw APIError::unauthorized();
    request.setRawHeader("Authorization", "Bearer " + session->token.toUtf8());
    // The token goes to the backend's own origin only: a redirect elsewhere
    // is not followed, and its 3xx answer reaches the caller.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
}

QCoro::Task<APIClient::Response> APIClient::send(EndpointRequest endpoint, QObject* cancelScope) {
    const QPointer<QObject> scope = cancelScope;
    const std::optional<QUrl> url = routeURL(m_baseURL, endpoint);
    if (!url)
        throw APIError::invalidURL();

    QNetworkRequest request = baseRequest(*url);
    if (endpoint.body)
        request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Origin", m_baseURL.toString(QUrl::FullyEncoded).toUtf8());
    if (!endpoint.idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", endpoint.idempotencyKey.toUtf8());
    if (endpoint.requiresAuth)
        authorize(request);

    const QByteArray verb = toString(endpoint.method).toLatin1();
    // A custom verb, so that Qt adds no Content-Type of its own. A POST, PUT or
    // DELETE without a body still says "Content-Length: 0", as servers expect;
    // a GET without one sends no length at all.
    ReplyPointer reply(
        track(endpoint.body || endpoint.method != HTTPMethod::GET
                  ? m_network->sendCustomRequest(request, verb, endpoint.body.value_or(""))
                  : m_network->sendCustomRequest(request, verb)));
    if (scope)
        connect(scope, &QObject::destroyed, reply.get(), &QNetworkReply::abort);
    co_await reply.get();
    Answer answer = readAnswer(reply.get());
    if (cancelScope && !scope && answer.kind == Answer::Kind::transport)
        throw APIError::transport(answer.failure);
    requireHTTPAnswer(answer, QStringLiteral("transport error: "));

    const int status = answer.status;
    if (status >= 200 && status <= 299) {
        if (endpoint.refreshesHistory && m_mutations) {
            // Told on the GUI thread's next turn, not awaited by the caller;
            // a signal object that goes first takes the call with it.
            QMetaObject::invokeMethod(m_mutations, &RestMutationSignal::bump, Qt::QueuedConnection);
        }
        co_return Response{std::move(answer.body), status, std::move(answer.headers)};
    }
    if (status == 400 || status == 409 || status == 410 || status == 429) {
        if (std::optional<APIError> error = errorFromEnvelope(status, answer.body))
            throw *error;
    } else if (status == 401) {
        throw APIError::unauthorized();
    }
    const std::optional<QString> text = utf8Text(answer.body);
    qCCritical(lcAPIClient).noquote()
        << QStringLiteral("server %1: %2").arg(status).arg(loggedBody(answer.body));
    throw APIError::server(status, text);
}

QCoro::Task<QString> APIClient::uploadImage(QByteArray data, QString filename) {
    const QUrl url = m_baseURL.resolved(QUrl(QStringLiteral("/api/uploads/image")));
    if (!url.isValid() || url.isRelative())
        throw APIError::invalidURL();
    // The name goes inside a quoted header parameter: a quote or a line break
    // would let it end the header and write one of its own.
    if (filename.contains(QLatin1Char('"')) || filename.contains(QLatin1Char('\r')) ||
        filename.contains(QLatin1Char('\n')))
        throw APIError::invalidURL();

    const QByteArray boundary = "Boundary-" + uppercaseUuid();
    QByteArray body;
    body.reserve(data.size() + 200 + filename.size());
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"image\"; filename=\"" + filename.toUtf8() +
            "\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";
    data.clear();

    QNetworkRequest request = baseRequest(url);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Origin", m_baseURL.toString(QUrl::FullyEncoded).toUtf8());
    authorize(request);

    ReplyPointer reply(track(m_network->sendCustomRequest(request, "POST", body)));
    co_await reply.get();
    const Answer answer = readAnswer(reply.get());
    requireHTTPAnswer(answer, QStringLiteral("image upload transport error: "));

    const int status = answer.status;
    if (status >= 200 && status <= 299)
        co_return decode<ImageUploadResponse>(answer.body).key;
    if (status == 413)
        throw APIError::payloadTooLarge();
    if (status == 401)
        throw APIError::unauthorized();
    const std::optional<QString> text = utf8Text(answer.body);
    qCCritical(lcAPIClient).noquote()
        << QStringLiteral("image upload server %1: %2").arg(status).arg(loggedBody(answer.body));
    throw APIError::server(status, text);
}

QCoro::Task<TranscriptionResponse> APIClient::uploadAudio(QString path, QString fieldName,
                                                          QUrl fileURL) {
    EndpointRequest route;
    route.path = path;
    route.method = HTTPMethod::POST;
    const std::optional<QUrl> url = routeURL(m_baseURL, route);
    if (!url)
        throw APIError::invalidURL();

    MultipartBody::Built built;
    try {
        built = co_await MultipartBody::build(fileURL, fieldName, QStringLiteral("recording.wav"),
                                              QStringLiteral("audio/wav"));
    } catch (const std::exception& error) {
        throw APIError::transport(QStringLiteral("multipart staging failed: ") +
                                  QString::fromUtf8(error.what()));
    }
    // The staged body goes on every exit from here; the recording stays.
    struct RemoveStaged {
        QString path;
        ~RemoveStaged() { QFile::remove(path); }
    } removeStaged{built.tempFileURL.toLocalFile()};

    QNetworkRequest request = baseRequest(*url);
    request.setRawHeader("Content-Type", built.contentType.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Origin", m_baseURL.toString(QUrl::FullyEncoded).toUtf8());
    authorize(request);

    auto* body = new QFile(removeStaged.path);
    if (!body->open(QIODevice::ReadOnly)) {
        const QString reason = body->errorString();
        delete body;
        qCCritical(lcAPIClient).noquote() << QStringLiteral("upload transport error: ") + reason;
        throw APIError::transport(reason);
    }
    ReplyPointer reply(track(m_network->post(request, body)));
    body->setParent(reply.get());
    co_await reply.get();
    const Answer answer = readAnswer(reply.get());
    requireHTTPAnswer(answer, QStringLiteral("upload transport error: "));

    const int status = answer.status;
    if (status >= 200 && status <= 299)
        co_return decode<TranscriptionResponse>(answer.body);
    if (status == 401)
        throw APIError::unauthorized();
    if (status == 413)
        throw APIError::payloadTooLarge();
    if (status == 429)
        throw APIError::rateLimited(ResetBody::resetIn(answer.body));
    const std::optional<QString> text = utf8Text(answer.body);
    qCCritical(lcAPIClient).noquote()
        << QStringLiteral("upload server %1: %2").arg(status).arg(loggedBody(answer.body));
    throw APIError::server(status, text);
}

QCoro::Task<QByteArray> APIClient::fetchImage(QString reference) {
    const QString key = reference.startsWith(QLatin1String("r2://")) ? reference.mid(5) : reference;
    // The characters a query may hold, less "/", "+", "=", "&", "?" and "#".
    const QByteArray encodedKey = QUrl::toPercentEncoding(key, "!$'()*,;:@");

    QUrl url = m_baseURL;
    url.setPath(basePath(m_baseURL) + QStringLiteral("/api/uploads/img"), QUrl::StrictMode);
    url.setFragment(QString());
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(encodedKey), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw APIError::invalidURL();

    const QByteArray origin = m_baseURL.toString(QUrl::FullyEncoded).toUtf8();
    QNetworkRequest request = baseRequest(url);
    request.setRawHeader("Origin", origin);
    authorize(request);
    // Redirects are followed here, by hand, so that the follow-up requests can
    // go without the bearer token, wherever they lead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    for (int redirects = 0;; ++redirects) {
        ReplyPointer reply(track(m_network->get(request)));
        co_await reply.get();
        const Answer answer = readAnswer(reply.get());
        if (answer.kind != Answer::Kind::http)
            throw APIError::transport(answer.failure);

        const int status = answer.status;
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (followsRedirect(status) && location.isValid()) {
            const QUrl next = request.url().resolved(location.toUrl());
            // Only web addresses: the network manager would read a local file too.
            const QString scheme = next.scheme().toLower();
            if (next.isValid() &&
                (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) {
                if (redirects >= kMaxRedirects)
                    throw APIError::transport(QStringLiteral("too many redirects"));
                request = baseRequest(next);
                request.setRawHeader("Origin", origin);
                request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                     QNetworkRequest::ManualRedirectPolicy);
                continue;
            }
        }
        if (status >= 200 && status <= 299)
            co_return answer.body;
        if (status == 401)
            throw APIError::unauthorized();
        throw APIError::server(status, std::nullopt);
    }
}

void APIClient::failDecoding(const DecodingError& error, const QByteArray& body,
                             const QString& typeName) const {
    const QString text = describeDecodingError(error);
    // Neither the body nor a value the description quotes reaches the log.
    qCCritical(lcAPIClient).noquote()
        << QStringLiteral("decode error for %1: %2 \u2014 body: %3 bytes")
               .arg(typeName, describeDecodingErrorForLog(error))
               .arg(body.size());
    throw APIError::decoding(text);
}

void APIClient::failDecoding(const std::exception& error) const {
    const QString description = QString::fromUtf8(error.what());
    qCCritical(lcAPIClient).noquote() << QStringLiteral("decode error: %1").arg(description);
    throw APIError::decoding(description);
}

QString APIClient::typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? QString::fromUtf8(demangled.get())
                                    : QString::fromLatin1(type.name());
}
