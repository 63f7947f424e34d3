#pragma once

#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The foods a user can find and log: the catalogue's, public ones and the
// user's own; searching them, the AI food search, the foods eaten before,
// and adding and changing the user's own. Refusals are thrown as RouteError.
class FoodService {
public:
    explicit FoodService(BackendStore& store);

    // {count, results}: the foods whose name holds the query that the user
    // may see: the catalogue's, public ones, and the user's own.
    QJsonObject searchFoods(const QString& userId, const QString& query);
    // Changes one of the user's own foods: name, brand, calories and macros.
    // A catalogue food is copied into a private food of the user's, which
    // takes the changes. Another's food, or none, is the tool error
    // "not_found".
    QJsonObject updateFood(const QString& userId, const QString& foodId,
                           const QJsonObject& changes);
    // Makes one of the user's own foods visible to everyone or to the user
    // only. Another's food, or none, is a 404.
    QJsonObject setFoodVisibility(const QString& userId, const QString& foodId, bool isPublic);
    // The AI food search: the text split into terms ("150g oats, banana and
    // milk"), each with its grams when given and the catalogue foods whose
    // name holds it, the first preselected. A photo (its upload key) reads as
    // the canned term "oats"; the text "unreadable" is refused with
    // "analysis_failed".
    QJsonObject parseFoodSearch(const QString& userId, const QString& text,
                                const QString& imageKey = {});
    // {results: [{foodId, name}]}: the foods the user has logged whose name
    // holds the query, in any letter case, most recently logged first.
    QJsonObject eatenHistory(const QString& userId, const QString& query);
    // {foods: [...]}: the foods the user logged most recently, at most
    // `limit`, with their values per 100 g and the day of the last use.
    QJsonObject recentFoods(const QString& userId, qint64 limit);
    // Adds a food of the user's made from the given macros per 100 g.
    QString addFood(const QString& userId, const QString& name, const QJsonObject& per100g);
    // Adds the food of a confirm-food-add body ({name, brand, proteinG,
    // carbsG, fatG, calories, isPublic, ...}) as the user's own: {id, name,
    // created, isPublic}. A number that is not finite, negative or beyond
    // any food's is a 400.
    QJsonObject confirmFoodAdd(const QString& userId, const QJsonObject& body);
    // Whether the user is a guest, whose food changes are refused.
    bool isGuest(const QString& userId);

private:
    BackendStore& m_store;
};

} // namespace localbackend
