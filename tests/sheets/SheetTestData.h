/*
 * Builds the JSON that the sheet tests let a fake backend answer: a mapping, the same mapping
 * wrapped as an analysis, and the status of a linked sheet. The text is joined as it stands, with
 * no escaping or check, so each string argument must already be valid JSON for its place.
 */
#pragma once

#include <string>

// A mapping as the backend's analysis answers it; `dateConfidence` and
// `extra` (more members of the mapping, each with a leading comma) vary it.
inline std::string analysedMapping(double dateConfidence = 0.6, const std::string& extra = {},
                                   const std::string& checkupFields =
                                       R"j([{"key":"sleep","label":"Sleep (h)","column":"I",)j"
                                       R"j("type":"number","required":false,"confidence":0.7}])j") {
    // std::to_string writes six decimals, so 0.6 goes in as 0.600000. The fields are the last
    // fixed member, and the extra text lands between them and the closing brace.
    return R"j({"version":1,"sheetId":"s1","tabName":"Log","regionRange":"A1:J200",)j"
           R"j("dateColumn":"A","headerRow":1,)j"
           R"j("loggedDataColumns":{"kcal":"B","proteinG":"C","training":{"session":"G","steps":"H"}},)j"
           R"j("targetLocation":{"type":"perDayRow","columns":{"kcal":"B","proteinG":"C"}},)j"
           R"j("effectiveRule":{"type":"rowDate","offsetDays":0},)j"
           R"j("targetCategories":[{"sheetLabel":"default","targetTypeName":"Default","confidence":0.9}],)j"
           R"j("readOnlyCells":[],"locale":{"decimalSeparator":",","dateFormat":"dd.MM.yyyy"},)j"
           R"j("confidence":{"dateColumn":)j" +
           std::to_string(dateConfidence) +
           R"j(,"locationStrategy":0.9,"effectiveRule":0.85,"targetCategories":0.9,)j"
           R"j("loggedDataColumns":0.9,"locale":0.7},"analyzedAt":"2026-03-07T12:00:00Z",)j"
           R"j("checkupFields":)j" +
           checkupFields + extra + "}";
}

// The default here is no checkup fields, while analysedMapping() has one by default; a test that
// needs a field must pass it.
inline std::string analysis(double dateConfidence = 0.6,
                            const std::string& checkupFields = R"j([])j") {
    return R"j({"mapping":)j" + analysedMapping(dateConfidence, {}, checkupFields) + "}";
}

// The pointer itself is not const, so inline is what lets several test files include this header
// without a duplicate definition.
inline const char* linkedStatus =
    R"j({"connected":true,"hasFile":true,"fileName":"Coach log","spreadsheetId":"abc123",)j"
    R"j("syncStatus":"active","lastSyncAt":"2026-03-07T12:05:00Z","scopeMigrationRequired":false})j";
