/*
 * Fetches one page of the user's spreadsheets from the Drive files endpoint and turns the answer
 * into DriveSpreadsheet values. listSpreadsheets drives it all: it builds the address, sends the
 * request with the token, waits, and then sorts the result by HTTP status. Each way to fail ends
 * in a GoogleDriveError of one of four kinds, so callers need to catch only that type for failures
 * found here. Decoding is strict about the shape of the answer but lenient about optional text it
 * cannot read.
 */
#include "sheets/GoogleDriveClient.h"

#include "net/LogRedaction.h"
#include "platform/InternetDateTime.h"
#include "platform/WebAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <qcoro/qcoronetworkreply.h>

Q_LOGGING_CATEGORY(lcGoogleDrive, "com.kolvane.app.GoogleDriveClient")

GoogleDriveError::GoogleDriveError(Case kind, QString message, int status,
                                   std::optional<QString> body)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_status(status)
    , m_body(std::move(body)) {
    // The text is built once and kept, as what() returns a pointer that must stay valid as long as
    // the error does. It reads m_message because the parameter has been moved from. A server
    // error's text carries the status but not the body.
    switch (kind) {
    case Case::transport:
        m_what = "transport: " + m_message.toUtf8();
        break;
    case Case::decoding:
        m_what = "decoding: " + m_message.toUtf8();
        break;
    case Case::server:
        m_what = "server " + QByteArray::number(status);
        break;
    case Case::unauthorized:
        m_what = "unauthorized";
        break;
    }
}

GoogleDriveError GoogleDriveError::transport(QString message) {
    return {Case::transport, std::move(message), 0, std::nullopt};
}
GoogleDriveError GoogleDriveError::decoding(QString message) {
    return {Case::decoding, std::move(message), 0, std::nullopt};
}
GoogleDriveError GoogleDriveError::server(int status, std::optional<QString> body) {
    return {Case::server, {}, status, std::move(body)};
}
GoogleDriveError GoogleDriveError::unauthorized() {
    return {Case::unauthorized, {}, 0, std::nullopt};
}

GoogleDriveClient::GoogleDriveClient(QNetworkAccessManager* network, QUrl driveOrigin)
    : m_network(network)
    , m_origin(std::move(driveOrigin)) {}

// Works on one UTF-16 unit at a time; characters outside ASCII pass through unchanged. For
// example, a/"b becomes "a\/\"b" with the outer quotes included. Without the escapes a quote in
// the search text would end the literal early and change the expression.
QString GoogleDriveClient::jsonStringLiteral(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'/':
            out += QStringLiteral("\\/");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// A search of " gym " adds: and name contains "gym". No search and one of spaces only both give
// the plain spreadsheet filter.
QString GoogleDriveClient::searchExpression(const std::optional<QString>& search) {
    QString expression =
        QStringLiteral("mimeType='application/vnd.google-apps.spreadsheet' and trashed=false");
    if (search) {
        const QString trimmed = search->trimmed();
        if (!trimmed.isEmpty())
            expression += QStringLiteral(" and name contains ") + jsonStringLiteral(trimmed);
    }
    return expression;
}

QUrl GoogleDriveClient::filesURL(const std::optional<QString>& search, int pageSize) const {
    // An unusable origin gives an empty address. listSpreadsheets stops on that before it creates
    // a request, so the token is not sent.
    if (!isSecureWebAddress(m_origin))
        return {};
    QUrl url = m_origin;
    url.setPath(QString::fromLatin1(filesPath));
    const std::pair<const char*, QString> items[] = {
        {"q", searchExpression(search)},
        {"fields", QStringLiteral("files(id,name,modifiedTime,iconLink)")},
        {"orderBy", QStringLiteral("modifiedTime desc")},
        {"pageSize", QString::number(pageSize)},
        {"spaces", QStringLiteral("drive")},
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += name;
        query += '=';
        // Encoding the values by hand keeps characters such as "&", "=", "+" and "#" in a search
        // from splitting the query: "a&b" is sent as a%26b.
        query += value.toUtf8().toPercentEncoding();
    }
    // The query is already encoded, so strict parsing has nothing to repair. If the address still
    // comes out invalid, the caller gets an empty one.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

namespace {

// The id and name must be text, or the whole listing fails. For the two optional fields, missing
// or null means absent, while another type, such as a number, is a decoding error.
DriveSpreadsheet decodeFile(const QJsonValue& value) {
    if (!value.isObject())
        throw GoogleDriveError::decoding(QStringLiteral("a file is not an object"));
    const QJsonObject file = value.toObject();
    const QJsonValue id = file.value(QLatin1String("id"));
    const QJsonValue name = file.value(QLatin1String("name"));
    if (!id.isString() || !name.isString())
        throw GoogleDriveError::decoding(QStringLiteral("a file has no id or name"));
    DriveSpreadsheet sheet{id.toString(), name.toString(), std::nullopt, std::nullopt};
    const QJsonValue modified = file.value(QLatin1String("modifiedTime"));
    if (modified.isString())
        sheet.modifiedTime = parseInternetDateTime(modified.toString());
    else if (!modified.isUndefined() && !modified.isNull())
        throw GoogleDriveError::decoding(QStringLiteral("modifiedTime is not text"));
    const QJsonValue icon = file.value(QLatin1String("iconLink"));
    if (icon.isString()) {
        const QUrl link(icon.toString(), QUrl::StrictMode);
        // The scheme is checked as well because QUrl accepts relative text: "icon.png" is valid
        // but has no scheme, so it leaves iconLink absent.
        if (link.isValid() && !link.scheme().isEmpty())
            sheet.iconLink = link;
    } else if (!icon.isUndefined() && !icon.isNull()) {
        throw GoogleDriveError::decoding(QStringLiteral("iconLink is not text"));
    }
    return sheet;
}

// All or nothing: one bad entry throws and the entries before it are lost. An empty "files" array
// is a good answer with no sheets, but a missing one is an error.
QList<DriveSpreadsheet> decodeFiles(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw GoogleDriveError::decoding(parseError.error != QJsonParseError::NoError
                                             ? parseError.errorString()
                                             : QStringLiteral("the answer is not an object"));
    const QJsonValue files = document.object().value(QLatin1String("files"));
    if (!files.isArray())
        throw GoogleDriveError::decoding(QStringLiteral("no files list"));
    QList<DriveSpreadsheet> sheets;
    for (const QJsonValue& file : files.toArray())
        sheets << decodeFile(file);
    return sheets;
}

std::optional<QString> utf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Checked only after the text is made, since decode() does its work when its result is turned
    // into a QString; before that, no error would be set.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// The token and search are taken by value because this is a coroutine: the copies live in its
// frame and last across the wait, where references to the caller's strings might not.
QCoro::Task<QList<DriveSpreadsheet>>
GoogleDriveClient::listSpreadsheets(QString accessToken, std::optional<QString> search,
                                    int pageSize, QObject* cancelScope) const {
    const QUrl url = filesURL(search, pageSize);
    if (url.isEmpty())
        throw GoogleDriveError::transport(QStringLiteral("could not build drive url"));
    QNetworkRequest request(url);
    request.setTransferTimeout(60'000);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // The token goes to the Drive origin only: every hop of a redirect is held
    // to it, and a redirect elsewhere is not followed (its 3xx answer fails the
    // listing as a server error).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    QPointer<QNetworkReply> guard(reply);
    QMetaObject::Connection abortOnCancel;
    // The reply is the connection's context, so the connection goes when the reply does. abort()
    // makes the reply finish, which resumes the wait below; the cancelled request then runs
    // through the same checks as one that failed by itself.
    if (cancelScope)
        abortOnCancel = QObject::connect(cancelScope, &QObject::destroyed, reply, [guard] {
            if (guard)
                guard->abort();
        });
    co_await qCoro(reply).waitForFinished();
    // From here on, destroying cancelScope must no longer touch the finished reply. Without a
    // cancelScope the connection is empty and this does nothing.
    QObject::disconnect(abortOnCancel);
    // Deletion waits for the event loop, and nothing below suspends again, so the reply can still
    // be read to the end of this function.
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The HTTP status decides, not reply->error(), because Qt also reports an error for answers
    // such as 404. No status means no HTTP answer came, and only that is a transport error.
    if (!statusAttribute.isValid()) {
        const QString description = reply->errorString();
        qCCritical(lcGoogleDrive, "drive transport error: %s", qUtf8Printable(description));
        throw GoogleDriveError::transport(description);
    }
    const int status = statusAttribute.toInt();
    const QByteArray body = reply->readAll();
    if (status >= 200 && status < 300) {
        try {
            co_return decodeFiles(body);
        } catch (const GoogleDriveError& error) {
            qCCritical(lcGoogleDrive, "drive decode error: %s", qUtf8Printable(error.message()));
            throw;
        }
    }
    if (status == 401 || status == 403)
        throw GoogleDriveError::unauthorized();
    // The error's body is absent both when the answer was empty and when it is not valid UTF-8, so
    // a 503 with no content becomes server(503) without a body.
    const std::optional<QString> text = body.isEmpty() ? std::nullopt : utf8Text(body);
    // Drive's error bodies may carry the token, the user's address or file
    // names: the log gets the error code and the length only.
    qCCritical(lcGoogleDrive, "drive server %d: %s", status,
               qUtf8Printable(LogRedaction::failedBodySummary(body)));
    throw GoogleDriveError::server(status, text);
}
