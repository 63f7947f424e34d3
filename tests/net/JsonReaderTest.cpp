/*
 * Checks that typed reading reports what went wrong and where, and that the writer refuses numbers
 * JSON cannot hold. Nested records give the error paths some depth: reading a Meal reads its
 * entries through Entry::fromJson, and failureText() turns a thrown error into text that a table
 * compares by prefix. The other tests cover optional members, dates, empty answers, request
 * bodies, path segments and method names.
 */
#include "net/JsonReader.h"

#include "net/DecodingError.h"
#include "net/Endpoint.h"
#include "net/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    std::optional<int> count;
    static Meal fromJson(const JsonReader& json) {
        return {json.read<QList<Entry>>(QStringLiteral("entries")),
                json.readIfPresent<int>(QStringLiteral("count"))};
    }
};

// Parsing sits inside the try too, so malformed text and a wrong shape are reported the same way.
// "decoded" matches none of the expected prefixes, so a body that reads by mistake fails its row.
QString failureText(const QByteArray& body) {
    try {
        JsonReader::parse(body).read<Meal>();
    } catch (const DecodingError& error) {
        return describeDecodingError(error);
    }
    return QStringLiteral("decoded");
}

} // namespace

TEST(JsonReaderTest, FailuresNameTheirKindAndPath) {
    struct Case {
        const char* body;
        const char* prefix;
    };
    // A missing key is reported at the object that lacks it (entries.[2]), a wrong type or a null
    // at the value itself (entries.[0].amountG). Indices count from zero.
    const Case cases[] = {
        {R"({"entries":[{"name":"a","amountG":1},{"name":"b","amountG":2},{"name":"c"}]})",
         "keyNotFound(amountG) at entries.[2]: "},
        {R"({"entries":[{"name":"a","amountG":"1"}]})",
         "typeMismatch(Double) at entries.[0].amountG: "},
        {R"({"entries":[{"name":null,"amountG":1}]})",
         "valueNotFound(String) at entries.[0].name: "},
        {R"({"entries":[null]})", "valueNotFound(Dictionary) at entries.[0]: "},
        {R"({"entries":[],"count":2.5})", "dataCorrupted at count: "},
        {R"([1,2])", "typeMismatch(Dictionary) at <root>: "},
        {"", "dataCorrupted at <root>: "},
        {"{\"entries\":[]", "dataCorrupted at <root>: "},
        {"1,2", "dataCorrupted at <root>: "},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(failureText(c.body).startsWith(QLatin1String(c.prefix)))
            << c.body << " -> " << failureText(c.body).toStdString();
}

TEST(JsonReaderTest, OptionalMembersAndWholeNumbers) {
    // 2.0 has no fractional part and reads as the int 2, while 2.5 is refused in the table above.
    const Meal meal = JsonReader::parse(R"({"entries":[],"count":2.0})").read<Meal>();
    EXPECT_EQ(meal.count, 2);
    EXPECT_EQ(JsonReader::parse(R"({"entries":[],"count":null})").read<Meal>().count, std::nullopt);
    EXPECT_EQ(JsonReader::parse(R"({"entries":[]})").read<Meal>().count, std::nullopt);

    // The fallback of readOr() covers an absent key only. Here "n" is present with the wrong type,
    // so readOr() throws where tryRead() gives nullopt.
    const JsonReader lenient = JsonReader::parse(R"({"n":"x"})");
    EXPECT_EQ(lenient.tryRead<int>(QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(lenient.readOr<int>(QStringLiteral("missing"), 7), 7);
    EXPECT_THROW(lenient.readOr<int>(QStringLiteral("n"), 7), DecodingError);
}

TEST(JsonReaderTest, DatesNeedAZoneDesignator) {
    const auto date = [](const char* text) {
        return JsonReader::parse(QByteArray("\"") + text + "\"").read<QDateTime>();
    };
    EXPECT_EQ(date("2025-03-01T07:30:00Z"), QDateTime(QDate(2025, 3, 1), QTime(7, 30), Qt::UTC));
    // 09:30 at two hours ahead of UTC is the instant 07:30 UTC.
    EXPECT_EQ(date("2025-03-01T09:30:00+02:00"),
              QDateTime(QDate(2025, 3, 1), QTime(7, 30), Qt::UTC));
    EXPECT_EQ(date("2025-03-01T07:30:00.250Z"),
              QDateTime(QDate(2025, 3, 1), QTime(7, 30, 0, 250), Qt::UTC));
    // Without a zone the text names no single instant, so it is refused rather than taken as local
    // time.
    EXPECT_THROW(date("2025-03-01T07:30:00"), DecodingError);
    EXPECT_THROW(date("yesterday"), DecodingError);
}

TEST(JsonReaderTest, EmptyResponseAcceptsAnyDocumentButNotEmptyBytes) {
    for (const char* body : {"{}", R"({"a":1})", "[]", "42", "null"})
        EXPECT_NO_THROW(JsonReader::parse(body).read<EmptyResponse>()) << body;
    EXPECT_THROW(JsonReader::parse("").read<EmptyResponse>(), DecodingError);
    EXPECT_THROW(JsonReader::parse("<html>").read<EmptyResponse>(), DecodingError);
}

TEST(JsonWriterTest, WritesScalarsAndRefusesNonFiniteNumbers) {
    EXPECT_EQ(JsonWriter::encode(QJsonValue(42.0)), "42");
    EXPECT_EQ(JsonWriter::encode(QJsonValue(0.5)), "0.5");
    EXPECT_EQ(JsonWriter::encode(EmptyBody{}.toJson()), "{}");
    // The NaN sits in an array inside an object, so the check has to reach nested values.
    EXPECT_THROW(JsonWriter::encode(QJsonObject{{"x", QJsonArray{std::nan("")}}}), EncodingError);
    // jsonBody() answers nullopt where encode() throws.
    EXPECT_EQ(EndpointRequest::jsonBody(QJsonObject{{"x", INFINITY}}), std::nullopt);
}

TEST(EndpointTest, PathSegmentsAreOneSegmentOrNothing) {
    EXPECT_EQ(EndpointRequest::pathSegment(QStringLiteral("abc-123")), QStringLiteral("abc-123"));
    EXPECT_EQ(EndpointRequest::pathSegment(QStringLiteral("a/b?c#d e&f")),
              QStringLiteral("a%2Fb%3Fc%23d%20e%26f"));
    // "." and ".." mean navigation in a URL path and an empty segment names nothing, so these give
    // nullopt instead of an escaped form.
    for (const char* bad : {"", ".", ".."})
        EXPECT_EQ(EndpointRequest::pathSegment(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(httpMethodFromString(QStringLiteral("DELETE")), HTTPMethod::DELETE);
    EXPECT_EQ(httpMethodFromString(QStringLiteral("get")), std::nullopt);
}
