#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QNetworkAccessManager;
class QObject;

// One spreadsheet of the user's Drive.
struct DriveSpreadsheet {
    QString id;
    QString name;
    std::optional<QDateTime> modifiedTime; // absent when missing or unreadable
    std::optional<QUrl> iconLink;          // absent when missing or not an address
    friend bool operator==(const DriveSpreadsheet&, const DriveSpreadsheet&) = default;
};

// Why listing the Drive failed.
class GoogleDriveError : public std::exception {
public:
    enum class Case {
        transport,
        decoding,
        server,
        unauthorized // 401 or 403
    };
    static GoogleDriveError transport(QString message);
    static GoogleDriveError decoding(QString message);
    static GoogleDriveError server(int status, std::optional<QString> body);
    static GoogleDriveError unauthorized();

    Case kind() const { return m_kind; }
    QString message() const { return m_message; }
    int status() const { return m_status; }
    std::optional<QString> body() const { return m_body; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    GoogleDriveError(Case kind, QString message, int status, std::optional<QString> body);
    Case m_kind;
    QString m_message;
    int m_status = 0;
    std::optional<QString> m_body;
    QByteArray m_what;
};

// Lists the user's spreadsheets straight from Google Drive with a short-lived
// access token the backend minted. The Drive origin is a setting; it must be
// https (or http on this machine), since the token goes with every request.
// The token is never logged.
class GoogleDriveClient {
public:
    static constexpr char filesPath[] = "/drive/v3/files";

    GoogleDriveClient(QNetworkAccessManager* network, QUrl driveOrigin);

    // The search expression for `search`: spreadsheets not in the trash,
    // and, when the trimmed search is not empty, whose name contains it.
    static QString searchExpression(const std::optional<QString>& search);
    // `text` as a JSON string literal, "/" written as "\/".
    static QString jsonStringLiteral(const QString& text);
    // The request address; empty when the origin is not a usable one.
    QUrl filesURL(const std::optional<QString>& search, int pageSize) const;

    // One page, in Drive's order. Destroying `cancelScope` while the request
    // runs aborts it (a transport failure). Throws GoogleDriveError.
    QCoro::Task<QList<DriveSpreadsheet>> listSpreadsheets(QString accessToken,
                                                          std::optional<QString> search,
                                                          int pageSize,
                                                          QObject* cancelScope = nullptr) const;

private:
    QNetworkAccessManager* m_network;
    QUrl m_origin;
};
