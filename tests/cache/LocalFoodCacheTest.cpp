#include "cache/LocalFoodCache.h"

#include "cache/LocalCache.h"
#include "platform/UserDefaults.h"
#include "support/AppDataSandbox.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

CachedFood food(const QString& id, const QString& name, const QString& lastUsed) {
    return {id, name, 100, 10, 10, 5, lastUsed};
}

QStringList ids(const QList<CachedFood>& foods) {
    QStringList result;
    for (const CachedFood& f : foods)
        result.append(f.foodId);
    return result;
}

class LocalFoodCacheTest : public ::testing::Test {
protected:
    AppDataSandbox sandbox;
    UserDefaults defaults{sandbox.path(QStringLiteral("data/UserDefaults.cbor"))};
    LocalCache cache{sandbox.path(QStringLiteral("data/LocalCache.store")), &defaults};
};

TEST(LocalFoodCacheKeys, NormalisedKeysFoldCaseAndDiacriticsAndKeepOnlyLettersAndDigits) {
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Crème Brûlée!"), QStringLiteral("cremebrulee")},
        {QStringLiteral("  creme brulee  "), QStringLiteral("cremebrulee")},
        {QStringLiteral("ÉCLAIR"), QStringLiteral("eclair")},
        {QStringLiteral("P.B. & J"), QStringLiteral("pbj")},
        {QStringLiteral("Greek yoghurt 2%"), QStringLiteral("greekyoghurt2")},
        {QStringLiteral("Ångström"), QStringLiteral("angstrom")},
        {QStringLiteral("日本 茶"), QStringLiteral("日本茶")},
        {QStringLiteral("🍎 apple"), QStringLiteral("apple")},
        {QStringLiteral("!!! ... "), QString()},
        {QString(), QString()},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(LocalFoodCache::normalizedKey(text), key) << text.toStdString();
}

TEST(LocalFoodCacheOrder, NewestStampFirstThenNameByCodePoint) {
    struct Case {
        CachedFood first;
        CachedFood second;
    };
    const QList<Case> cases = {
        {food("a", "Zucchini", "2025-03-10"), food("b", "Apple", "2025-03-09")},
        {food("a", "Apple", "2025-03-10"), food("b", "Banana", "2025-03-10")},
        {food("a", "Zucchini", "2025-03-10"), food("b", "apple", "2025-03-10")},
        // A server stamp is a longer text than a day key of the same day.
        {food("a", "x", "2025-03-10T08:00:00Z"), food("b", "x", "2025-03-10")},
        // Code points, not UTF-16 units: U+FF5E sorts before U+1F34E.
        {food("a", QStringLiteral("\uFF5E"), "d"), food("b", QStringLiteral("🍎"), "d")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.name.toStdString() + " / " + c.second.name.toStdString());
        EXPECT_TRUE(LocalFoodCache::comesBefore(c.first, c.second));
        EXPECT_FALSE(LocalFoodCache::comesBefore(c.second, c.first));
    }
    // Canonically equivalent names sort alike.
    const CachedFood composed = food("a", QStringLiteral("Caf\u00e9"), "d");
    const CachedFood decomposed = food("b", QStringLiteral("Cafe\u0301"), "d");
    EXPECT_FALSE(LocalFoodCache::comesBefore(composed, decomposed));
    EXPECT_FALSE(LocalFoodCache::comesBefore(decomposed, composed));
}

TEST_F(LocalFoodCacheTest, StartUpSortsTheStoredFoodsAndRewritesTheAliasesNormalised) {
    cache.saveManualAddFoods({food("1", "Oats", "2025-03-01"), food("2", "Skyr", "2025-03-05"),
                              food("3", "Apple", "2025-03-05")});
    defaults.setDictionary(LocalCache::manualAddAliasesKey,
                           {{QStringLiteral("Peanut Butter"), QStringLiteral("9")},
                            {QStringLiteral("!!"), QStringLiteral("8")},
                            {QStringLiteral("skyr"), QStringLiteral("2")}});

    const LocalFoodCache foods(&cache);

    EXPECT_EQ(ids(foods.foods()), (QStringList{"3", "2", "1"}));
    const LocalFoodCache::AliasMap expected{{QStringLiteral("peanutbutter"), QStringLiteral("9")},
                                            {QStringLiteral("skyr"), QStringLiteral("2")}};
    EXPECT_EQ(foods.aliases(), expected);
    EXPECT_EQ(cache.loadManualAddAliases(), expected);
    EXPECT_FALSE(foods.seedAttempted());
}

TEST_F(LocalFoodCacheTest, LearntAliasesFindFoodsWhoseNamesDoNotMatch) {
    cache.saveManualAddFoods({food("pb", "Peanut butter", "2025-03-10"),
                              food("cb", "creme brulee", "2025-03-09"),
                              food("ap", "Apple", "2025-03-08")});
    LocalFoodCache foods(&cache);
    QSignalSpy aliasesChanged(&foods, &LocalFoodCache::aliasesChanged);

    foods.learnAlias(QStringLiteral("PB"), QStringLiteral("ap"));
    foods.learnAlias(QStringLiteral("p"), QStringLiteral("cb"));   // one character: ignored
    foods.learnAlias(QStringLiteral("pb!"), QStringLiteral("ap")); // already so: no change
    foods.learnAlias(QStringLiteral("toast"), QString());          // no food: ignored
    EXPECT_EQ(aliasesChanged.count(), 1);
    EXPECT_EQ(cache.loadManualAddAliases(),
              (QMap<QString, QString>{{QStringLiteral("pb"), QStringLiteral("ap")}}));

    const QList<std::pair<QString, QStringList>> searches = {
        {QStringLiteral(" Crème Brûlée! "), {"cb"}},
        {QStringLiteral("p"), {"pb", "ap"}},
        {QStringLiteral("pb"), {"ap"}},
        {QStringLiteral("butter"), {"pb"}},
        {QStringLiteral("APP"), {"ap"}},
        {QStringLiteral("  ?! "), {"pb", "cb", "ap"}},
        {QStringLiteral("zzz"), {}},
    };
    for (const auto& [query, expected] : searches)
        EXPECT_EQ(ids(foods.search(query)), expected) << query.toStdString();

    // A new target takes the key over.
    foods.learnAlias(QStringLiteral("pb"), QStringLiteral("pb"));
    EXPECT_EQ(ids(foods.search(QStringLiteral("pb"))), QStringList{"pb"});
}

TEST_F(LocalFoodCacheTest, ResetForgetsEverythingInMemoryButWritesNothing) {
    cache.saveManualAddFoods({food("1", "Oats", "2025-03-01")});
    LocalFoodCache foods(&cache);
    foods.learnAlias(QStringLiteral("porridge"), QStringLiteral("1"));
    QSignalSpy foodsChanged(&foods, &LocalFoodCache::foodsChanged);
    QSignalSpy seedChanged(&foods, &LocalFoodCache::seedAttemptedChanged);

    foods.reset();
    EXPECT_TRUE(foods.foods().isEmpty());
    EXPECT_TRUE(foods.aliases().isEmpty());
    EXPECT_EQ(foodsChanged.count(), 1);
    EXPECT_EQ(seedChanged.count(), 0); // it was false already
    EXPECT_EQ(cache.loadManualAddFoods().size(), 1);
    EXPECT_EQ(cache.loadManualAddAliases().size(), 1);
}

} // namespace
