#include "net/APIClient.h"
#include "net/KeychainStore.h"
#include "net/LogRedaction.h"
#include "net/ToolEnvelope.h"
#include "support/AppDataSandbox.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <stdexcept>

// Records at file scope, so that the log names them plainly.
struct Entry {
    QString name;
    double amountG = 0;
    static Entry fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("name")),
                json.read<double>(QStringLiteral("amountG"))};
    }
};

struct Meal {
    QList<Entry> entries;
    static Meal fromJson(const JsonReader& json) {
        return {json.read<QList<Entry>>(QStringLiteral("entries"))};
    }
};

struct Picky {
    static Picky fromJson(const JsonReader&) { throw std::runtime_error("picky says no"); }
};

namespace {

const QString kCategory = QStringLiteral("com.kolvane.app.APIClient");
const QString kDash = QStringLiteral(" \u2014 body: ");

class APIClientDecodeTest : public ::testing::Test {
protected:
    // The decoding error that decoding `body` as T ends with.
    template <class T>
    APIError failure(const QByteArray& body) {
        try {
            client.decode<T>(body);
        } catch (const APIError& error) {
            return error;
        }
        ADD_FAILURE() << "decoded";
        return APIError::invalidURL();
    }
    QStringList logLines() const { return log.texts(kCategory); }

    AppDataSandbox sandbox;
    QNetworkAccessManager network;
    KeychainStore keychain{sandbox.path(QStringLiteral("data"))};
    APIClient client{QUrl(QStringLiteral("http://127.0.0.1:9")), &keychain, &network};
    LogCapture log;
};

} // namespace

TEST_F(APIClientDecodeTest, FailuresAreLoggedWithTheirPathAndTheBodysLength) {
    struct Row {
        QByteArray body;
        QString text; // start of the described failure
    };
    const Row rows[] = {
        {R"({"entries":[{"name":"a","amountG":1},{"name":"b","amountG":2},{"name":"c"}]})",
         "keyNotFound(amountG) at entries.[2]: "},
        {R"({"entries":[{"name":"a","amountG":"1"}]})",
         "typeMismatch(Double) at entries.[0].amountG: "},
        {R"([{"entries":[]}])", "typeMismatch(Dictionary) at <root>: "},
        {"", "dataCorrupted at <root>: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        log.clear();
        const APIError error = failure<Meal>(row.body);
        EXPECT_EQ(error.kind(), APIError::Case::decoding);
        EXPECT_EQ(error.errorDescription(), "Couldn't read response.");
        EXPECT_TRUE(error.underlying().startsWith(row.text)) << error.underlying().toStdString();
        // The log names where it failed and the body's length, never its text.
        EXPECT_EQ(logLines(),
                  QStringList{QStringLiteral("decode error for Meal: ") + row.text.chopped(2) +
                              kDash + QStringLiteral("%1 bytes").arg(row.body.size())});
        ASSERT_EQ(log.lines(kCategory).size(), 1);
        EXPECT_EQ(log.lines(kCategory)[0].type, QtCriticalMsg);
    }
}

TEST_F(APIClientDecodeTest, TheLogNamesGenericResponseTypesWithTheirArgument) {
    const APIError error = failure<ToolEnvelope<Meal>>(R"({"error":"","entries":7})");
    EXPECT_TRUE(error.underlying().startsWith("typeMismatch(Array) at entries: "));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].startsWith("decode error for ToolEnvelope<Meal>: typeMismatch"));
}

TEST_F(APIClientDecodeTest, EmptyResponseTakesAnyJsonOrNoBodyAtAll) {
    // No body is the plainest way to answer nothing (a 204, an empty 200).
    for (const QByteArray& body :
         {QByteArray(), QByteArray("{}"), QByteArray(R"({"ok":true,"n":[1]})"), QByteArray("[1,2]"),
          QByteArray("3"), QByteArray("null")})
        EXPECT_NO_THROW(client.decode<EmptyResponse>(body)) << body.toStdString();
    EXPECT_TRUE(logLines().isEmpty());

    // A body that is there must still be JSON.
    const APIError error = failure<EmptyResponse>("OK");
    EXPECT_TRUE(error.underlying().startsWith("dataCorrupted at <root>: "));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("decode error for EmptyResponse: "
                                                     "dataCorrupted at <root>") +
                                      kDash + QStringLiteral("2 bytes")});
}

TEST_F(APIClientDecodeTest, ErrorsOfARecordsOwnCodeAreDecodingErrorsToo) {
    const APIError error = failure<Picky>("{}");
    EXPECT_EQ(error.underlying(), "picky says no");
    EXPECT_EQ(logLines(), QStringList{"decode error: picky says no"});
}

TEST_F(APIClientDecodeTest, ThePreviewCountsWhatAReaderSeesAsCharacters) {
    // A thumb with a skin tone (two code points, eight bytes) and an e with a
    // combining accent are one character each.
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QString accented = QStringLiteral("e\u0301");
    const auto repeated = [](const QString& unit, int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    struct Row {
        QString body;
        QString preview;
    };
    const Row rows[] = {
        {repeated(thumb, 1024), repeated(thumb, 1024)},
        {repeated(thumb, 1025), repeated(thumb, 1024) + QStringLiteral("\u2026(1 more chars)")},
        {repeated(accented, 1000), repeated(accented, 1000)},
        {repeated(QStringLiteral("ab"), 1500),
         repeated(QStringLiteral("ab"), 512) + QStringLiteral("\u2026(1976 more chars)")},
    };
    // The preview (for a body that may be shown whole, secrets hidden) counts
    // characters; a failed answer's log line carries only the length.
    for (const Row& row : rows) {
        EXPECT_EQ(LogRedaction::body(row.body.toUtf8()), row.preview);
        log.clear();
        failure<Meal>(row.body.toUtf8());
        ASSERT_EQ(logLines().size(), 1);
        EXPECT_TRUE(logLines()[0].endsWith(
            kDash + QStringLiteral("%1 bytes").arg(row.body.toUtf8().size())));
    }
    EXPECT_EQ(LogRedaction::body(QByteArray(3000, '\xff')),
              QStringLiteral("<3000 bytes, non-utf8>"));
}

TEST_F(APIClientDecodeTest, SecretsInTheBodyNeverReachTheLog) {
    const QByteArray body =
        R"({"bearerToken":"tok-123","guest":{"clientSecret":{"value":"s3cr3t","n":[1]}},)"
        R"("refresh_TOKEN":42,"tokens":["a-tok","b-tok"],"name":"Ann"})";
    failure<Meal>(body);
    ASSERT_EQ(logLines().size(), 1);
    const QString line = logLines()[0];
    for (const char* secret : {"tok-123", "s3cr3t", "42", "a-tok", "b-tok", "Ann"})
        EXPECT_FALSE(line.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(line.endsWith(kDash + QStringLiteral("%1 bytes").arg(body.size())))
        << line.toStdString();
}

TEST(RedactSecretValuesTest, HidesSecretValuesInAnyShapeOfText) {
    struct Row {
        const char* text;
        const char* redacted;
    };
    const Row rows[] = {
        {R"({"token" : "x", "id":"token"})", R"({"token" : "<redacted>", "id":"token"})"},
        {R"({"a\"token":"x\"y","b":1})", R"({"a\"token":"<redacted>","b":1})"},
        {R"({"\u0074oken":"x"})", R"({"\u0074oken":"<redacted>"})"},
        {R"([{"Secret":null},{"apiToken":true}])",
         R"([{"Secret":"<redacted>"},{"apiToken":"<redacted>"}])"},
        {R"({"token":{"inner":"}","more":[1,{"x":"]"}]},"after":2})",
         R"({"token":"<redacted>","after":2})"},
        // A body cut off in the middle of a secret hides the rest.
        {R"({"name":"a","accessToken":"abc)", R"({"name":"a","accessToken":"<redacted>")"},
        {R"({"token":)", R"({"token":"<redacted>")"},
        {"<html>token: x</html>", "<html>token: x</html>"},
        {R"({"tokenizer":"x"})", R"({"tokenizer":"<redacted>"})"},
        // Every secret-looking name, in any letter case.
        {R"({"password":"p1","PassWord":"p2","code":"123456","otpCode":9})",
         R"({"password":"<redacted>","PassWord":"<redacted>","code":"<redacted>",)"
         R"("otpCode":"<redacted>"})"},
        {R"({"Authorization":"Basic x","cookie":"sid=1","Set-Cookie":["a"],"apiKey":"k"})",
         R"({"Authorization":"<redacted>","cookie":"<redacted>","Set-Cookie":"<redacted>",)"
         R"("apiKey":"<redacted>"})"},
        // A bearer credential anywhere, JSON or not.
        {R"({"note":"sent Bearer abc.DEF-123_x/y+z== twice"})",
         R"({"note":"sent Bearer <redacted> twice"})"},
        {"Authorization: bearer eyJhbGciOi.eyJzdWIi.sig", "Authorization: bearer <redacted>"},
        {"a bearer	abc", "a bearer	<redacted>"},
        {"bearers of news", "bearers of news"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(redactSecretValues(QString::fromUtf8(row.text)), QString::fromUtf8(row.redacted))
            << row.text;
}

TEST_F(APIClientDecodeTest, ASuccessfulDecodeLogsNothing) {
    const Meal meal =
        client.decode<Meal>(R"({"entries":[{"name":"oats","amountG":40}],"extra":1})");
    ASSERT_EQ(meal.entries.size(), 1);
    EXPECT_EQ(meal.entries[0].name, "oats");
    EXPECT_TRUE(logLines().isEmpty());
}
