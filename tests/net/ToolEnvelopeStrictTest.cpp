#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/KeychainStore.h"
#include "net/ToolEnvelope.h"
#include "support/AppDataSandbox.h"
#include "support/QtPrinters.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// Records read through the envelope: one with every member optional, one
// with a required member, and one that declares its own `error`.
struct AllOptional {
    std::optional<qint64> count;
    static AllOptional fromJson(const JsonReader& json) {
        return {json.readIfPresent<qint64>(QStringLiteral("count"))};
    }
};

struct NeedsName {
    QString name;
    static NeedsName fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("name"))};
    }
};

struct SeesError {
    std::optional<QString> error;
    static SeesError fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("error"))};
    }
};

namespace {

// What decoding a body through the client gives: "error:<text>",
// "value:<what T read>" or "fails".
template <class T>
QString outcome(const QByteArray& body, const std::function<QString(const T&)>& describe) {
    AppDataSandbox sandbox;
    QNetworkAccessManager network;
    KeychainStore keychain{sandbox.path(QStringLiteral("data"))};
    APIClient client{QUrl(QStringLiteral("http://127.0.0.1:9")), &keychain, &network};
    try {
        const auto envelope = client.decode<ToolEnvelope<T>>(body);
        if (envelope.error)
            return envelope.value ? QStringLiteral("both")
                                  : QStringLiteral("error:") + *envelope.error;
        return envelope.value ? QStringLiteral("value:") + describe(*envelope.value)
                              : QStringLiteral("neither");
    } catch (const APIError&) {
        return QStringLiteral("fails");
    }
}

QString countOf(const AllOptional& r) {
    return r.count ? QString::number(*r.count) : QStringLiteral("-");
}
QString nameOf(const NeedsName& r) {
    return r.name;
}
QString errorOf(const SeesError& r) {
    return r.error ? QStringLiteral("\"%1\"").arg(*r.error) : QStringLiteral("-");
}

} // namespace

TEST(ToolEnvelopeStrictTest, BodiesGiveAnErrorAValueOrAFailure) {
    struct Row {
        QByteArray body;
        const char* optionalT;
        const char* requiredT;
    };
    const Row rows[] = {
        // A refusal wins over members that would make a valid T.
        {R"({"error":"no such day"})", "error:no such day", "error:no such day"},
        {R"({"error":"no such day","count":3,"name":"Oats"})", "error:no such day",
         "error:no such day"},
        // An empty or null error is no error: T reads the whole object.
        {R"({"error":"","count":3,"name":"Oats"})", "value:3", "value:Oats"},
        {R"({"error":null,"count":3,"name":"Oats"})", "value:3", "value:Oats"},
        {R"({})", "value:-", "fails"},
        // An error that is not text fails, whatever T is.
        {R"({"error":5,"count":3,"name":"Oats"})", "fails", "fails"},
        {R"({"error":{"code":1},"count":3,"name":"Oats"})", "fails", "fails"},
        {R"({"error":["x"],"count":3,"name":"Oats"})", "fails", "fails"},
        {R"({"error":true,"count":3,"name":"Oats"})", "fails", "fails"},
        {R"({"error":false})", "fails", "fails"},
        // Only an object is an envelope.
        {R"([{"count":3}])", "fails", "fails"},
        {R"("no such day")", "fails", "fails"},
        {R"(3)", "fails", "fails"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        EXPECT_EQ(outcome<AllOptional>(row.body, countOf), QString::fromLatin1(row.optionalT));
        EXPECT_EQ(outcome<NeedsName>(row.body, nameOf), QString::fromLatin1(row.requiredT));
    }
}

TEST(ToolEnvelopeStrictTest, ARecordWithItsOwnErrorSeesTheEmptyText) {
    EXPECT_EQ(outcome<SeesError>(R"({"error":""})", errorOf), QStringLiteral("value:\"\""));
    EXPECT_EQ(outcome<SeesError>(R"({"error":null})", errorOf), QStringLiteral("value:-"));
    EXPECT_EQ(outcome<SeesError>(R"({"error":"gone"})", errorOf), QStringLiteral("error:gone"));
}
