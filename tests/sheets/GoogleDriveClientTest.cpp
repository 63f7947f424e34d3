/*
 * Runs the Drive client against a local fake server and checks both sides of a listing: the
 * request as it arrives, and the files or typed error that come back. The fixture's list() is for
 * calls expected to succeed, while errorOf captures the error of those expected to fail. The later
 * tests guard the access token and the response body, which must stay away from other origins and
 * out of the log.
 */
#include "sheets/GoogleDriveClient.h"

#include "support/Await.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

// The client keeps a pointer to the network manager, so network is declared before it and
// destroyed after it.
struct DriveFixture : ::testing::Test {
    FakeBackend drive;
    QNetworkAccessManager network;
    GoogleDriveClient client{&network, drive.baseUrl()};

    QList<DriveSpreadsheet> list(std::optional<QString> search) {
        return await(client.listSpreadsheets(QStringLiteral("drive-token"), search, 50));
    }
};

// Each record leaves out or spoils something different: a full one, a time without a fraction, a
// date without a time beside an unusable link, and one with just an id and a name.
const std::string filesBody = R"j({"files":[
  {"id":"a","name":"Coach log","modifiedTime":"2026-03-07T12:05:00.123Z","iconLink":"https://x/i.png"},
  {"id":"b","name":"No fraction","modifiedTime":"2026-03-07T12:05:00Z"},
  {"id":"c","name":"Bare date","modifiedTime":"2026-03-07","iconLink":"::not a url"},
  {"id":"d","name":"Nothing else"}]})j";

} // namespace

TEST_F(DriveFixture, SendsTheQueryHeadersAndDecodesTheFiles) {
    drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(200, filesBody));
    // The spaces and the line break around the word must be trimmed; the expression checked below
    // contains plain "Coach".
    const QList<DriveSpreadsheet> files = list(QStringLiteral("  Coach  \n"));
    ASSERT_EQ(drive.requests().size(), 1u);
    const FakeBackend::Request request = drive.requests().front();
    EXPECT_EQ(request.header("authorization"), "Bearer drive-token");
    EXPECT_EQ(request.header("accept"), "application/json");
    // The items in their fixed order.
    const std::string target = request.target;
    // The positions are looked up in the raw target, because the parsed query no longer tells in
    // which order the items were sent.
    std::vector<std::size_t> positions;
    for (const char* item : {"?q=", "&fields=", "&orderBy=", "&pageSize=50", "&spaces=drive"})
        positions.push_back(target.find(item));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // A missing item is caught here first; npos is the largest value and would otherwise pass
        // as being in order.
        ASSERT_NE(positions[i], std::string::npos) << target;
        if (i > 0) {
            EXPECT_LT(positions[i - 1], positions[i]) << target;
        }
    }
    EXPECT_EQ(request.query.find("fields")->second, "files(id,name,modifiedTime,iconLink)");
    EXPECT_EQ(request.query.find("orderBy")->second, "modifiedTime desc");
    EXPECT_EQ(request.query.find("q")->second,
              "mimeType='application/vnd.google-apps.spreadsheet' and trashed=false and name "
              "contains \"Coach\"");

    ASSERT_EQ(files.size(), 4);
    // The fraction .123 survives as 123 milliseconds, and the time is read as UTC.
    EXPECT_EQ(files[0].modifiedTime, QDateTime(QDate(2026, 3, 7), QTime(12, 5, 0, 123), Qt::UTC));
    EXPECT_EQ(files[0].iconLink, QUrl(QStringLiteral("https://x/i.png")));
    EXPECT_EQ(files[1].modifiedTime, QDateTime(QDate(2026, 3, 7), QTime(12, 5), Qt::UTC));
    // A bare date is no time, and the file is still listed.
    EXPECT_EQ(files[2].name, QStringLiteral("Bare date"));
    EXPECT_FALSE(files[2].modifiedTime);
    // A link that does not parse leaves the field empty and does not cost the file its place in
    // the list.
    EXPECT_FALSE(files[2].iconLink);
    EXPECT_FALSE(files[3].modifiedTime);
}

TEST_F(DriveFixture, TheSearchIsOneEscapedLiteral) {
    drive.on("GET", GoogleDriveClient::filesPath,
             FakeBackend::Response::json(200, R"j({"files":[]})j"));
    // Each pair holds the typed search and the condition it must add. Raw literals show the
    // escapes as characters: a tab becomes a backslash and a t, and a slash gains a backslash. The
    // accented letter passes unescaped, and a search of nothing but whitespace adds no condition.
    const std::pair<const char*, const char*> cases[] = {
        {"say \"hi\"", R"j( and name contains "say \"hi\"")j"},
        {"a/b", R"j( and name contains "a\/b")j"},
        {"back\\slash", R"j( and name contains "back\\slash")j"},
        {"caf\u00e9", " and name contains \"caf\u00e9\""},
        {"a\tb", R"j( and name contains "a\tb")j"},
        {"bell\u0007", R"j( and name contains "bell\u0007")j"},
        {" \n ", ""},
    };
    for (const auto& [search, condition] : cases) {
        // Forgetting earlier requests keeps the count at one for each case.
        drive.forgetRequests();
        EXPECT_TRUE(list(QString::fromUtf8(search)).isEmpty());
        ASSERT_EQ(drive.requests().size(), 1u);
        // What arrives, decoded, is exactly the expression.
        EXPECT_EQ(drive.requests().front().query.find("q")->second,
                  std::string("mimeType='application/vnd.google-apps.spreadsheet' and "
                              "trashed=false") +
                      condition)
            << search;
    }
}

TEST_F(DriveFixture, FailuresMapToTheirCases) {
    using Case = GoogleDriveError::Case;
    // A 401 and a 403 both mean unauthorized, and another failing status is a server error. A 200
    // still fails when the files list is missing, when a file has no name or when the body is not
    // JSON.
    const std::tuple<int, std::string, Case> cases[] = {
        {401, "{}", Case::unauthorized},
        {403, "{}", Case::unauthorized},
        {404, "missing", Case::server},
        {200, "{}", Case::decoding},
        {200, R"j({"files":[{"id":"a"}]})j", Case::decoding},
        {200, "not json", Case::decoding},
    };
    for (const auto& [status, body, kind] : cases) {
        drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(status, body));
        LogCapture logs;
        const auto error = errorOf<GoogleDriveError>(
            client.listSpreadsheets(QStringLiteral("t"), std::nullopt, 50));
        ASSERT_TRUE(error) << status;
        EXPECT_EQ(error->kind(), kind) << status << body;
        // A server error carries the status and the body to the caller, unlike the log.
        if (kind == Case::server) {
            EXPECT_EQ(error->status(), 404);
            EXPECT_EQ(error->body(), QStringLiteral("missing"));
        }
        // The token never reaches the log.
        for (const auto& line : logs.lines())
            EXPECT_FALSE(line.text.contains(QStringLiteral("Bearer")));
    }
}

TEST_F(DriveFixture, TheTokenGoesOnlyToASecureOrigin) {
    // An http address on an outside host is refused while the URL is being built, so the failure
    // is a transport error and not an answer from a server.
    GoogleDriveClient plain(&network, QUrl(QStringLiteral("http://drive.example.com")));
    const auto error =
        errorOf<GoogleDriveError>(plain.listSpreadsheets(QStringLiteral("t"), std::nullopt, 50));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GoogleDriveError::Case::transport);
    EXPECT_EQ(error->message(), QStringLiteral("could not build drive url"));
}

TEST_F(DriveFixture, TheTokenNeverFollowsARedirectOffTheDriveOrigin) {
    FakeBackend elsewhere;
    elsewhere.on("GET", GoogleDriveClient::filesPath,
                 FakeBackend::Response::json(200, R"j({"files":[{"id":"x","name":"Theirs"}]})j"));
    const std::string away =
        elsewhere.baseUrl().toString().toStdString() + GoogleDriveClient::filesPath + "?q=x";
    // Each redirect status is reported as a server error with its own number, so the hop is not
    // taken whichever kind it is.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        drive.on("GET", GoogleDriveClient::filesPath,
                 FakeBackend::Response{status, {{"Location", away}}, ""});
        const auto error = errorOf<GoogleDriveError>(
            client.listSpreadsheets(QStringLiteral("drive-token"), std::nullopt, 50));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), GoogleDriveError::Case::server);
        EXPECT_EQ(error->status(), status);
    }
    // Counted after the whole loop: the other server was never contacted, with or without the
    // token.
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // A hop on the Drive origin itself is still followed, with the token.
    drive.on("GET", GoogleDriveClient::filesPath,
             FakeBackend::Response{302, {{"Location", "/drive/v3/moved"}}, ""});
    drive.on("GET", "/drive/v3/moved", FakeBackend::Response::json(200, filesBody));
    EXPECT_EQ(list(std::nullopt).size(), 4);
    // The last request is the one after the hop, so this shows that the token went along.
    EXPECT_EQ(drive.requests().back().header("authorization"), "Bearer drive-token");
    network.clearConnectionCache();
}

TEST_F(DriveFixture, AFailureLogLineCarriesTheStatusCodeAndLengthNeverTheBody) {
    // Each body is paired with the code expected in the log line. The first is JSON whose error
    // status can be quoted; the second is plain text, so the code reads "none".
    const std::pair<std::string, QString> bodies[] = {
        {R"j({"error":{"code":500,"status":"INTERNAL","message":"file Ada's weights.xlsx"},)j"
         R"j("access_token":"ya29.SECRET"})j",
         QStringLiteral("INTERNAL")},
        {"owner ada.lovelace@example.com, token ya29.SECRET", QStringLiteral("none")},
    };
    for (const auto& [body, code] : bodies) {
        drive.on("GET", GoogleDriveClient::filesPath, FakeBackend::Response::json(500, body));
        LogCapture logs;
        const auto error = errorOf<GoogleDriveError>(
            client.listSpreadsheets(QStringLiteral("t"), std::nullopt, 50));
        ASSERT_TRUE(error);
        // The caller still gets the complete body; only the log line is reduced to the code and
        // the length.
        EXPECT_EQ(error->body(), QString::fromStdString(body));
        const QStringList lines = logs.texts(QStringLiteral("com.kolvane.app.GoogleDriveClient"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first(), QStringLiteral("drive server 500: error: %1, body: %2 bytes")
                                     .arg(code)
                                     .arg(body.size()));
    }
}
