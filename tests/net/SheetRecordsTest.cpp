// The spreadsheet records: the mapping with its tagged parts, the token and
// status answers, and the consent address the app opens.

#include "net/SheetEndpoints.h"

#include <gtest/gtest.h>

namespace {

// Parses and reads in one step and lets a DecodingError through, so a test that expects success
// fails with the exception.
template <class T>
T decode(const QByteArray& json) {
    return JsonReader::parse(json).read<T>();
}

// Gives the full error text, or "decoded" when nothing was thrown. Tests compare it exactly or
// only check that it is not "decoded".
template <class T>
std::string failure(const QByteArray& json) {
    try {
        decode<T>(json);
    } catch (const DecodingError& error) {
        return describeDecodingError(error).toStdString();
    }
    return "decoded";
}

// A mapping with every member; `replace` swaps one top-level member's JSON.
QByteArray mapping(const QString& key = {}, const QString& json = {}) {
    // The values are chosen to come back unchanged from a write, since the round trip below
    // compares the whole object with this text.
    QString text = QStringLiteral(R"({
      "version": 1, "sheetId": "s", "tabName": "Log", "regionRange": "A1:Z9", "dateColumn": "A",
      "headerRow": 1,
      "loggedDataColumns": {"kcal": "D", "training": {"steps": "K"}},
      "targetLocation": {"type": "perDayRow", "columns": {"proteinG": "E"}},
      "effectiveRule": {"type": "immediate"},
      "targetCategories": [], "readOnlyCells": [],
      "locale": {"decimalSeparator": ".", "thousandsSeparator": ",", "dateFormat": "yyyy-MM-dd"},
      "confidence": {"dateColumn": 1, "locationStrategy": 1, "effectiveRule": 1,
                     "targetCategories": 1, "loggedDataColumns": 1, "locale": 1},
      "analyzedAt": "2026-03-05T10:00:00Z",
      "checkupFields": [{"key": "sleep", "label": "Sleep", "column": "S", "type": "number",
                         "required": true, "confidence": 0.9, "unit": "h"}]
    })");
    QJsonObject object = JsonReader::parse(text.toUtf8()).value().toObject();
    // Without a key the mapping stays whole. A key with empty json removes that member, while the
    // text null keeps it with a null value, so absent and null can be tested apart.
    if (!key.isEmpty()) {
        if (json.isEmpty())
            object.remove(key);
        else
            object.insert(key, JsonReader::parse(json.toUtf8()).value());
    }
    return JsonWriter::encode(object);
}

} // namespace

TEST(SheetRecordsTest, MappingRoundTripsThroughItsJson) {
    // The outer object puts "mapping" at the head of the error paths, which the table in the next
    // test relies on.
    const auto analysis = decode<AnalyzeSheetResponse>("{\"mapping\":" + mapping() + "}");
    const SheetMapping& m = analysis.mapping;
    EXPECT_EQ(m.loggedDataColumns.value(QStringLiteral("kcal")).column(), QStringLiteral("D"));
    // A value in loggedDataColumns is either a plain column letter, like kcal, or an object that
    // splits training into several columns.
    const auto split = m.loggedDataColumns.value(QStringLiteral("training")).trainingSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->steps, QStringLiteral("K"));
    EXPECT_FALSE(split->session || split->cardioMins || split->cardioType || split->abs ||
                 split->sleepH);
    // Members that are not set are left out of the JSON, not written as null.
    EXPECT_EQ(split->toJson(), (QJsonObject{{QStringLiteral("steps"), QStringLiteral("K")}}));
    ASSERT_EQ(m.checkupFields.size(), 1);
    EXPECT_EQ(m.checkupFields[0].type, SheetMapping::CheckupField::FieldType::number);
    EXPECT_EQ(JsonReader(m.toJson()).read<SheetMapping>(), m);
    // Compares with the source object rather than with text, so member order does not matter but a
    // lost, renamed or added member does.
    EXPECT_EQ(m.toJson(), JsonReader::parse(mapping()).value().toObject());
}

TEST(SheetRecordsTest, TaggedPartsReadTheirCaseOrFail) {
    struct Case {
        const char* key;
        const char* json;
        const char* outcome; // "decoded" or the failure
    };
    // An unknown tag is reported at the `type` member, a missing member at the object that should
    // hold it. In the loggedDataColumns row, 4 is neither a column nor a split, and the error
    // names the object form. The locale row lacks two members and the error names dateFormat.
    const Case cases[] = {
        {"targetLocation", R"({"type":"fixedCells","cells":{"kcal":"B2"}})", "decoded"},
        {"targetLocation", R"({"type":"fixedTable","tableRange":"A1:C4","macroColumns":{}})",
         "keyNotFound(labelColumn) at mapping.targetLocation: No value associated with key "
         "\"labelColumn\"."},
        {"targetLocation", R"({"type":"perRow","columns":{}})",
         "dataCorrupted at mapping.targetLocation.type: Unknown targetLocation.type: perRow"},
        {"effectiveRule", R"({"type":"fixedCell","cell":"B1"})", "decoded"},
        {"effectiveRule", R"({"type":"rowDate"})",
         "keyNotFound(offsetDays) at mapping.effectiveRule: No value associated with key "
         "\"offsetDays\"."},
        {"effectiveRule", R"({"type":"never"})",
         "dataCorrupted at mapping.effectiveRule.type: Unknown effectiveRule.type: never"},
        {"loggedDataColumns", R"({"kcal":4})",
         "typeMismatch(Dictionary) at mapping.loggedDataColumns.kcal: Expected to decode "
         "Dictionary but found a number instead."},
        {"locale", R"({"decimalSeparator":","})",
         "keyNotFound(dateFormat) at mapping.locale: No value associated with key "
         "\"dateFormat\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Both sides compare by content, because failure() returns a std::string. The whole
        // message is checked, not only its start.
        EXPECT_EQ(failure<AnalyzeSheetResponse>(
                      "{\"mapping\":" +
                      mapping(QString::fromLatin1(c.key), QString::fromLatin1(c.json)) + "}"),
                  c.outcome);
    }
    // With no json given, analyzedAt is removed, and the mapping must not read without it.
    EXPECT_NE(failure<SheetMapping>(mapping(QStringLiteral("analyzedAt"))), "decoded");

    // Damaged or missing checkup fields cost only the checkup fields.
    for (const char* fields : {"", "null", R"([{"key":"d","label":"D","column":"D","type":"date",
                                              "required":false,"confidence":1}])"}) {
        // The three inputs are a missing member, a null, and a list whose entry has the type
        // "date". Each one still yields a mapping, with an empty list.
        EXPECT_TRUE(decode<SheetMapping>(
                        mapping(QStringLiteral("checkupFields"), QString::fromLatin1(fields)))
                        .checkupFields.isEmpty())
            << fields;
    }

    // A negative offset keeps its sign, and the tag is written beside it in the same object.
    EXPECT_EQ(EffectiveRule{EffectiveRule::RowDate{-2}}.toJson(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("rowDate")},
                           {QStringLiteral("offsetDays"), -2}}));
    // A rule without data writes its tag and nothing else.
    EXPECT_EQ(EffectiveRule{EffectiveRule::Immediate{}}.toJson(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("immediate")}}));
}

TEST(SheetRecordsTest, TokenAnswerIsATokenOrNotConnected) {
    // A non-empty token wins over the status, even when both are sent. An empty token counts as
    // none, so the next check falls through to the status.
    EXPECT_EQ(decode<GoogleTokenResponse>(R"({"accessToken":"ya29","status":"not_connected"})"),
              GoogleTokenResponse::token(QStringLiteral("ya29")));
    EXPECT_TRUE(decode<GoogleTokenResponse>(R"({"accessToken":"","status":"not_connected"})")
                    .isNotConnected());
    // Neither a token nor the one known status is an error at the root, not a third state.
    EXPECT_EQ(failure<GoogleTokenResponse>(R"({"status":"revoked"})"),
              "dataCorrupted at <root>: Expected accessToken or status:not_connected");
    EXPECT_NE(failure<GoogleTokenResponse>(R"({"accessToken":""})"), "decoded");
}

TEST(SheetRecordsTest, StatusKeepsUnknownAndAbsentApart) {
    // An absent syncStatus stays unset, while an absent scopeMigrationRequired becomes false.
    const auto bare = decode<MentorSheetStatus>(R"({"connected":true,"hasFile":false})");
    EXPECT_TRUE(bare.connected);
    EXPECT_FALSE(bare.syncStatus);
    EXPECT_FALSE(bare.scopeMigrationRequired);
    // QJsonObject returns its keys sorted, so this order is not the order of writing. The unset
    // members are missing, but the defaulted false is written.
    EXPECT_EQ(bare.toJson().keys(),
              (QStringList{QStringLiteral("connected"), QStringLiteral("hasFile"),
                           QStringLiteral("scopeMigrationRequired")}));
    EXPECT_EQ(
        decode<MentorSheetStatus>(
            R"({"connected":true,"hasFile":false,"syncStatus":null,"scopeMigrationRequired":null})"),
        bare);
    // The match is case-sensitive: "Active" is not "active", so it reads as unknown instead of
    // failing. That differs from absent, which leaves the member empty.
    EXPECT_EQ(
        decode<MentorSheetStatus>(R"({"connected":true,"hasFile":true,"syncStatus":"Active"})")
            .syncStatus,
        MentorSheetStatus::SyncStatus::unknown);

    const auto full = decode<MentorSheetStatus>(R"({"connected":true,"hasFile":true,
        "fileName":"Log","spreadsheetId":"d1","syncStatus":"paused","lastSyncAt":"2026-03-05T02:00:00Z",
        "lastErrorMsg":"layout changed","scopeMigrationRequired":true})");
    EXPECT_EQ(full.syncStatus, MentorSheetStatus::SyncStatus::paused);
    EXPECT_EQ(JsonReader(full.toJson()).read<MentorSheetStatus>(), full);
    // A required member is missing, a boolean comes as text, and a syncStatus is a number. Only
    // unfamiliar text is tolerated as unknown; a wrong type still fails.
    for (const char* bad : {R"({"connected":true})", R"({"connected":"true","hasFile":false})",
                            R"({"connected":true,"hasFile":false,"syncStatus":1})"})
        EXPECT_NE(failure<MentorSheetStatus>(bad), "decoded") << bad;

    EXPECT_EQ(decode<SyncMentorSheetResponse>(
                  R"({"ok":true,"status":"active","inserted":2,"wroteCells":14})"),
              (SyncMentorSheetResponse{true, QStringLiteral("active"), 2, 14}));
    // wroteCells is required: leaving it out does not read as zero.
    EXPECT_NE(failure<SyncMentorSheetResponse>(R"({"ok":true,"status":"active","inserted":2})"),
              "decoded");
}

TEST(SheetRecordsTest, OnlyAnHttpsConsentPageIsOpened) {
    // Decoding and the address check are separate steps. A refused address still decodes, and only
    // consentURL() comes back empty.
    const auto consent = [](const char* url) {
        return decode<GoogleConnectPrepareResponse>(QByteArray(R"({"url":")") + url + "\"}")
            .consentURL();
    };
    EXPECT_EQ(
        consent("https://accounts.google.com/o/oauth2/v2/auth?client_id=x&scope=y"),
        QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?client_id=x&scope=y")));
    // The scheme is compared without regard to case, as URL schemes are.
    EXPECT_TRUE(consent("HTTPS://accounts.google.com/auth"));
    // Besides other schemes, the list holds an https address without a host, one without a scheme,
    // and an empty one.
    for (const char* refused :
         {"http://accounts.google.com/auth", "file:///etc/passwd", "javascript:alert(1)",
          "kolvane://google?status=ok", "https:///auth", "//accounts.google.com/auth", ""})
        EXPECT_FALSE(consent(refused)) << refused;
    // A missing url is a decoding failure, unlike an address that is present but refused.
    EXPECT_NE(failure<GoogleConnectPrepareResponse>("{}"), "decoded");
}
