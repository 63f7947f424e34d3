#include "net/FoodLookupEndpoints.h"

#include "net/JsonFields.h"
#include "net/RouteBuilding.h"

namespace {

QString trimSpacesAndTabs(const QString& text) {
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QJsonObject ParseFoodSearchBody::toJson() const {
    QJsonObject object;
    JsonFields::putIfPresent(object, QStringLiteral("text"), text);
    JsonFields::putIfPresent(object, QStringLiteral("imageKey"), imageKey);
    JsonFields::putIfPresent(object, QStringLiteral("locale"), locale);
    return object;
}

Endpoint<RecentFoodsResponse> Endpoints::recentFoods(qint64 limit) {
    return RouteBuilding::make<RecentFoodsResponse>(
        HTTPMethod::GET, QStringLiteral("/api/foods/recent"), std::nullopt, RouteAccess::signedIn,
        {URLQueryItem{QStringLiteral("limit"), QString::number(limit)}});
}

Endpoint<EatenHistoryResponse> Endpoints::eatenHistory(const QString& searchText) {
    return RouteBuilding::make<EatenHistoryResponse>(
        HTTPMethod::GET, QStringLiteral("/api/foods/eaten-history"), std::nullopt,
        RouteAccess::signedIn, {URLQueryItem{QStringLiteral("q"), trimSpacesAndTabs(searchText)}});
}

Endpoint<ToolEnvelope<ParseFoodSearchOutput>>
Endpoints::parseFoodSearch(const std::optional<QString>& text,
                           const std::optional<QString>& imageKey,
                           const std::optional<QString>& locale) {
    return RouteBuilding::post<ToolEnvelope<ParseFoodSearchOutput>>(
        QStringLiteral("/api/tools/parse-food-search"),
        ParseFoodSearchBody{text, imageKey, locale}.toJson());
}
