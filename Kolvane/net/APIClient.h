#pragma once

#include "net/APIError.h"
#include "net/DecodingError.h"
#include "net/Endpoint.h"
#include "net/JsonReader.h"
#include "net/LogRedaction.h"
#include "net/TranscriptionResponse.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <type_traits>
#include <typeinfo>
#include <utility>

class KeychainStore;
class RestMutationSignal;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The one road to the backend. Each call builds its own request (60 s
// transfer time-out, "Origin" always, the session's bearer token when the
// route needs it, read from the session file anew every time), runs it on the
// shared network manager on the GUI thread and turns every failure into an
// APIError; a failure to read the session file passes through unchanged as
// FileSystemError. Nothing is retried or queued: any number of calls may be
// in flight at once, and every failure reaches the caller.
class APIClient : public QObject {
    Q_OBJECT

public:
    // What send() returns for a 2xx answer: the body exactly as received
    // (empty included), the status and the header fields.
    struct Response {
        QByteArray body;
        int status = 0;
        QList<std::pair<QByteArray, QByteArray>> headers;

        // The value of the first field of that name, compared without regard
        // to letter case; empty when there is none.
        QByteArray header(const QByteArray& name) const;
    };

    // `mutations`, when given, is bumped after every route that changed data
    // of record.
    APIClient(QUrl baseURL, KeychainStore* keychain, QNetworkAccessManager* network,
              RestMutationSignal* mutations = nullptr, QObject* parent = nullptr);
    ~APIClient() override;
    // The compiled-in backend origin (scheme and host).
    static QUrl defaultBaseURL();

    QUrl baseURL() const { return m_baseURL; }
    KeychainStore* keychain() const { return m_keychain; }

    // How long a transfer may go without any data before it fails as
    // transport; 60 seconds unless set.
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    QNetworkAccessManager* network() const { return m_network; }

    // Sends one route and classifies the answer by its status: 2xx returns
    // the body (and bumps RestMutationSignal when the route refreshes
    // history); 400/409/410/429 with a known error code give that code's
    // case; 401 gives unauthorized; anything else gives server. Throws
    // APIError, or FileSystemError when the session file cannot be read.
    //
    // With a `cancelScope`, destroying that object while the request runs
    // aborts it; the call then throws transport without a log line (the
    // caller stopped waiting on purpose).
    QCoro::Task<Response> send(EndpointRequest endpoint, QObject* cancelScope = nullptr);

    // Reads a 2xx body as the route's response type; for EmptyResponse an
    // empty body is success too. Any failure is logged
    // with its coding path and a bounded, redacted preview of the body and
    // thrown as APIError::decoding.
    template <class T>
    T decode(const QByteArray& body) const;

    // send, then decode.
    template <class T>
    QCoro::Task<T> request(Endpoint<T> endpoint, QObject* cancelScope = nullptr);

    // Posts one JPEG as multipart form data to "/api/uploads/image" and
    // returns the key under which the backend stored it.
    QCoro::Task<QString> uploadImage(QByteArray data, QString filename);

    // Uploads a recorded audio file as the multipart field `fieldName`
    // ("recording.wav", "audio/wav") to `path` and reads the transcription.
    // The body is staged in a private file, sent from disk and removed on
    // every exit; the recording itself is only read. Throws APIError
    // (invalidURL, transport, unauthorized, payloadTooLarge, rateLimited with
    // the body's "reset", server, decoding), or FileSystemError when the
    // session file cannot be read.
    QCoro::Task<TranscriptionResponse> uploadAudio(QString path, QString fieldName, QUrl fileURL);

    // The bytes of a stored image, given "r2://" and its key, or the bare key.
    // Redirects are followed without the bearer token.
    QCoro::Task<QByteArray> fetchImage(QString reference);

private:
    [[noreturn]] void failDecoding(const DecodingError& error, const QByteArray& body,
                                   const QString& typeName) const;
    [[noreturn]] void failDecoding(const std::exception& error) const;
    static QString typeName(const std::type_info& type);

    QNetworkRequest baseRequest(const QUrl& url) const;
    void authorize(QNetworkRequest& request) const;
    // Keeps `reply` among the requests under way until it is deleted; gives it
    // back.
    QNetworkReply* track(QNetworkReply* reply);

    QUrl m_baseURL;
    KeychainStore* m_keychain;
    QNetworkAccessManager* m_network;
    RestMutationSignal* m_mutations;
    std::chrono::milliseconds m_transferTimeout{60'000};
    // Requests under way, aborted when the client goes so that no caller
    // waits forever on an answer that can no longer come.
    QSet<QNetworkReply*> m_inFlight;
};

template <class T>
T APIClient::decode(const QByteArray& body) const {
    // A route that answers nothing may say so with no body at all (a 204, or
    // an empty 200); any body it does send must still be JSON.
    if constexpr (std::is_same_v<T, EmptyResponse>) {
        if (body.isEmpty())
            return {};
    }
    try {
        return JsonReader::parse(body).read<T>();
    } catch (const DecodingError& error) {
        failDecoding(error, body, typeName(typeid(T)));
    } catch (const std::exception& error) {
        failDecoding(error);
    }
}

template <class T>
QCoro::Task<T> APIClient::request(Endpoint<T> endpoint, QObject* cancelScope) {
    const Response response = co_await send(std::move(endpoint), cancelScope);
    co_return decode<T>(response.body);
}
