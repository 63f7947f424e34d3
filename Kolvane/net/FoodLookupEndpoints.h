#pragma once

#include "net/Endpoint.h"
#include "net/ParseFoodSearchOutput.h"
#include "net/RecentFood.h"
#include "net/ToolEnvelope.h"

#include <QJsonObject>

#include <optional>

// Finding foods to log by hand: recent foods, foods eaten before, and the
// parse of a free-text or photo search.

struct RecentFoodsResponse {
    QList<RecentFood> foods; // in the backend's order

    static RecentFoodsResponse fromJson(const JsonReader& json) {
        return {json.read<QList<RecentFood>>(QStringLiteral("foods"))};
    }
    friend bool operator==(const RecentFoodsResponse&, const RecentFoodsResponse&) = default;
};

struct EatenHistoryFood {
    QString foodId;
    QString name;

    static EatenHistoryFood fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("foodId")),
                json.read<QString>(QStringLiteral("name"))};
    }
    friend bool operator==(const EatenHistoryFood&, const EatenHistoryFood&) = default;
};

struct EatenHistoryResponse {
    QList<EatenHistoryFood> results; // empty: no match

    static EatenHistoryResponse fromJson(const JsonReader& json) {
        return {json.read<QList<EatenHistoryFood>>(QStringLiteral("results"))};
    }
    friend bool operator==(const EatenHistoryResponse&, const EatenHistoryResponse&) = default;
};

// Every field is written only when set; with none set the body is "{}".
struct ParseFoodSearchBody {
    std::optional<QString> text;
    std::optional<QString> imageKey;
    std::optional<QString> locale;

    QJsonObject toJson() const;
};

namespace Endpoints {

// GET /api/foods/recent?limit=<limit>
Endpoint<RecentFoodsResponse> recentFoods(qint64 limit);

// GET /api/foods/eaten-history?q=<text>, the text trimmed of spaces and tabs
// (not of line breaks). The value goes into the query as typed; the client
// percent-encodes it, so "&", "=", "#" and "+" stay part of the search.
Endpoint<EatenHistoryResponse> eatenHistory(const QString& searchText);

// POST /api/tools/parse-food-search {text?, imageKey?, locale?}
Endpoint<ToolEnvelope<ParseFoodSearchOutput>>
parseFoodSearch(const std::optional<QString>& text, const std::optional<QString>& imageKey,
                const std::optional<QString>& locale = std::nullopt);

} // namespace Endpoints
