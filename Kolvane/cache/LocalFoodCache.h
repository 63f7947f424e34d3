#pragma once

#include "cache/CachedFood.h"
#include "day/DayState.h"
#include "net/RecentFood.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class APIClient;
class LocalCache;

// The foods the user recently planned or ate, remembered on the device so that
// the manual food entry can offer them at once and match typed text against
// them without a request: at most 200 foods, newest first, and a table of
// aliases from normalised search words to food ids. Fed by every day state the
// day store shows, by a seed from the backend's recent foods once per launch,
// and by the aliases the user teaches by picking a food for a typed query.
//
// Lives on the GUI thread.
class LocalFoodCache : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<CachedFood> foods READ foods NOTIFY foodsChanged)
    Q_PROPERTY(AliasMap aliases READ aliases NOTIFY aliasesChanged)
    Q_PROPERTY(bool seedAttempted READ seedAttempted NOTIFY seedAttemptedChanged)

public:
    using AliasMap = QMap<QString, QString>;
    static constexpr qsizetype maxFoods = 200;

    // Loads both lists through `cache` and registers with it, so that its
    // wipe resets this instance. The seed asks `client`.
    LocalFoodCache(LocalCache* cache, APIClient* client, QObject* parent = nullptr);
    ~LocalFoodCache() override;

    const QList<CachedFood>& foods() const { return m_foods; }
    const AliasMap& aliases() const { return m_aliases; }
    bool seedAttempted() const { return m_seedAttempted; }

    // Remembers the foods of the day's plan, stamped with the day key under
    // which the day store fetched or cached it.
    void absorbPlanFoods(const DayState& state, const QString& dayKey);
    // Starts the seed from the backend's recent foods, at most once per
    // launch (and once more after each reset), unless 200 foods are
    // remembered already. A failing seed changes nothing and is not retried.
    void seedIfNeeded();
    // Merges the backend's recent foods and their aliases.
    void mergeRecentFoods(const QList<RecentFood>& recentFoods);

    // Remembers that a typed query means a food. Keys shorter than two
    // characters and empty ids are ignored.
    void learnAlias(const QString& query, const QString& foodId);
    // The remembered foods whose name or alias matches the query, in recency
    // order; every food for a query without letters or digits.
    QList<CachedFood> search(const QString& query) const;
    // Forgets everything in memory and allows the seed again; writes nothing
    // (the wipe removes the stored lists itself).
    void reset();

    // The text folded for case and diacritics without a locale, keeping only
    // letters, marks and digits: "Crème Brûlée!" gives "cremebrulee".
    static QString normalizedKey(const QString& text);
    // Newest stamp first; equal stamps by name; both by Unicode code points.
    static bool comesBefore(const CachedFood& a, const CachedFood& b);

signals:
    void foodsChanged();
    void aliasesChanged();
    void seedAttemptedChanged();
    // The seed started by seedIfNeeded has ended, whatever its outcome.
    void seedFinished();

private:
    // One food that a source offers: a plan entry's food or a recent food.
    struct Offer {
        std::optional<QString> foodId;
        QString name;
        double kcalPer100g = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
    };
    // Stamps the offered foods with `dayKey` unless a food holds that day or
    // a later one already.
    void absorb(const QList<Offer>& offers, const QString& dayKey);
    OwnedTask runSeed();

    void setFoods(QList<CachedFood> foods);
    void setAliases(AliasMap aliases);
    void setSeedAttempted(bool attempted);
    void storeAliases();
    // Folds the names and maps the aliases to positions, after either list changed.
    void rebuildSearchIndex();
    // Sorted into recency order, capped, assigned and saved.
    void commitFoods(QList<CachedFood> foods);

    LocalCache* m_cache;
    APIClient* m_client;
    QList<CachedFood> m_foods;
    // normalizedKey of each food's name, in the order of m_foods, so that a
    // search folds only the query.
    QStringList m_foldedNames;
    // The alias table as flat lists, scanned by a search: each key and the
    // position in m_foods of the food it names (-1: not remembered).
    QStringList m_aliasKeys;
    QList<qsizetype> m_aliasFood;
    AliasMap m_aliases;
    bool m_seedAttempted = false;
};
