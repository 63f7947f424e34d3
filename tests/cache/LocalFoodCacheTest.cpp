/*
 * Checks the list of remembered foods and the aliases that lead searches to them. Most tests save
 * foods or aliases first, build a LocalFoodCache over them, call it, and then compare what it
 * holds in memory with what the LocalCache underneath returns and with the signals sent. Foods
 * enter from storage at construction, from a day's plan, or from one request to the backend per
 * launch. All three ways share one sort order, and the list is held to 200 foods. Saved data has
 * to be in place before the LocalFoodCache is built, because the constructor is what reads it.
 */
#include "cache/LocalFoodCache.h"

#include "cache/LocalCache.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

// Gives each food the same nutrient values, so foods made here differ only by id, name and stamp.
CachedFood food(const QString& id, const QString& name, const QString& lastUsed) {
    return {id, name, 100, 10, 10, 5, lastUsed};
}

// Keeps the list's order, so comparing the result checks the sorting as well as the contents.
QStringList ids(const QList<CachedFood>& foods) {
    QStringList result;
    for (const CachedFood& f : foods)
        result.append(f.foodId);
    return result;
}

// The id is optional so that a missing id and an empty one can be tested apart. Protein, carbs and
// fat get the distinct values 1, 2 and 3, so a mix-up between them would show in a comparison.
DayState::Plan::Entry entry(std::optional<QString> foodId, const QString& name, double kcal) {
    DayState::Plan::Entry e;
    e.id = QStringLiteral("entry-") + name;
    e.food.id = std::move(foodId);
    e.food.name = name;
    e.food.kcalPer100g = kcal;
    e.food.proteinG = 1;
    e.food.carbsG = 2;
    e.food.fatG = 3;
    return e;
}

// Sets a plan even when the entries are empty, which is a different case from a plain DayState
// with no plan at all.
DayState dayWith(QList<DayState::Plan::Entry> entries) {
    DayState state;
    state.plan = DayState::Plan();
    state.plan->entries = std::move(entries);
    return state;
}

// Puts the text between the brackets as it stands, so the caller supplies the commas between foods
// and can also pass a food with keys left out.
std::string recentFoodsJson(const QString& foods) {
    return QStringLiteral(R"({"foods":[%1]})").arg(foods).toStdString();
}

class LocalFoodCacheTest : public ::testing::Test, public BackendFixture {
protected:
    LocalFoodCacheTest() { signIn(QStringLiteral("token-1"), QStringLiteral("user-1")); }

    // The cache keeps to the settings and the clock, so both are declared before it. The sandbox
    // comes from the base class and exists before any of these members.
    UserDefaults defaults{sandbox.path(QStringLiteral("data/UserDefaults.cbor"))};
    SystemClock clock;
    LocalCache cache{sandbox.path(QStringLiteral("data/LocalCache.store")), &defaults, clock};
};

TEST(LocalFoodCacheKeys, NormalisedKeysFoldCaseAndDiacriticsAndKeepOnlyLettersAndDigits) {
    // Accents and case fold away, while spaces, punctuation and emoji drop out: "Greek yoghurt 2%"
    // becomes "greekyoghurt2". Letters outside the Latin script stay. Text without a letter or
    // digit gives an empty key, which the other tests expect to be dropped as an alias and to
    // match every food as a search.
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
    // In each pair the first food has to sort before the second. The third pair shows that case
    // counts here, unlike in the keys: "Z" is U+005A and "a" is U+0061, so "Zucchini" precedes
    // "apple". In the last pair the emoji's first UTF-16 unit is 0xD83C, below 0xFF5E, so
    // comparing units would turn the order round.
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
        // Asked both ways, because sorting needs a strict order in which two foods never each come
        // before the other.
        EXPECT_TRUE(LocalFoodCache::comesBefore(c.first, c.second));
        EXPECT_FALSE(LocalFoodCache::comesBefore(c.second, c.first));
    }
    // Canonically equivalent names sort alike.
    const CachedFood composed = food("a", QStringLiteral("Caf\u00e9"), "d");
    // The accented letter is one code point in the first name and a plain e with a combining
    // accent in this one. With equal stamps, neither food comes first.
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

    const LocalFoodCache foods(&cache, &api);

    // Foods 2 and 3 share the newest stamp, so the name decides: Apple before Skyr. Oats has the
    // oldest stamp and comes last.
    EXPECT_EQ(ids(foods.foods()), (QStringList{"3", "2", "1"}));
    // "Peanut Butter" is stored under its normalised key, "!!" normalises to nothing and is
    // dropped, and "skyr" stays as it was.
    const LocalFoodCache::AliasMap expected{{QStringLiteral("peanutbutter"), QStringLiteral("9")},
                                            {QStringLiteral("skyr"), QStringLiteral("2")}};
    EXPECT_EQ(foods.aliases(), expected);
    EXPECT_EQ(cache.loadManualAddAliases(), expected);
    // Building the cache does not start the seed; only seedIfNeeded does.
    EXPECT_FALSE(foods.seedAttempted());
}

TEST_F(LocalFoodCacheTest, StartUpLeavesTheSettingsFileAloneWhenTheAliasesAreNormalisedAlready) {
    const LocalFoodCache::AliasMap normalised{{QStringLiteral("peanutbutter"), QStringLiteral("9")},
                                              {QStringLiteral("skyr"), QStringLiteral("2")}};
    defaults.setDictionary(LocalCache::manualAddAliasesKey,
                           {{QStringLiteral("peanutbutter"), QStringLiteral("9")},
                            {QStringLiteral("skyr"), QStringLiteral("2")}});
    // Every write puts a new file in the old one's place.
    const auto fileId = [this] {
        // The word struct is needed, because the function stat hides the type of the same name.
        struct stat info {};
        return ::stat(QFile::encodeName(defaults.filePath()).constData(), &info) == 0
                   ? std::optional<ino_t>(info.st_ino)
                   : std::nullopt;
    };
    const std::optional<ino_t> before = fileId();
    // Two failed lookups would compare equal at the end, so the file has to be there before the
    // cache is built.
    ASSERT_TRUE(before);

    // The constructor compares the normalised aliases with the stored ones and writes only if they
    // differ. A write would show as a new inode number.
    const LocalFoodCache foods(&cache, &api);

    EXPECT_EQ(foods.aliases(), normalised);
    EXPECT_EQ(fileId(), before);
}

TEST_F(LocalFoodCacheTest, LearntAliasesFindFoodsWhoseNamesDoNotMatch) {
    cache.saveManualAddFoods({food("pb", "Peanut butter", "2025-03-10"),
                              food("cb", "creme brulee", "2025-03-09"),
                              food("ap", "Apple", "2025-03-08")});
    LocalFoodCache foods(&cache, &api);
    QSignalSpy aliasesChanged(&foods, &LocalFoodCache::aliasesChanged);

    foods.learnAlias(QStringLiteral("PB"), QStringLiteral("ap"));
    foods.learnAlias(QStringLiteral("p"), QStringLiteral("cb"));   // one character: ignored
    foods.learnAlias(QStringLiteral("pb!"), QStringLiteral("ap")); // already so: no change
    foods.learnAlias(QStringLiteral("toast"), QString());          // no food: ignored
    // Four calls, one signal: only the first changes the map. "pb!" normalises to "pb", which
    // already leads to the same food.
    EXPECT_EQ(aliasesChanged.count(), 1);
    EXPECT_EQ(cache.loadManualAddAliases(),
              (QMap<QString, QString>{{QStringLiteral("pb"), QStringLiteral("ap")}}));

    // Results keep the list's order, newest stamp first. "p" finds two foods by name but not cb,
    // since the one-letter alias was refused. "pb" is not part of "peanutbutter", so it finds only
    // ap, through the alias. "  ?! " normalises to an empty key and returns the whole list.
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
    // A key leads to one food at a time, so ap is no longer found under "pb".
    EXPECT_EQ(ids(foods.search(QStringLiteral("pb"))), QStringList{"pb"});
}

TEST_F(LocalFoodCacheTest, ResetForgetsEverythingInMemoryButWritesNothing) {
    cache.saveManualAddFoods({food("1", "Oats", "2025-03-01")});
    LocalFoodCache foods(&cache, &api);
    // Learning an alias saves it at once, which is why the cache still holds one after the reset.
    foods.learnAlias(QStringLiteral("porridge"), QStringLiteral("1"));
    QSignalSpy foodsChanged(&foods, &LocalFoodCache::foodsChanged);
    QSignalSpy seedChanged(&foods, &LocalFoodCache::seedAttemptedChanged);

    foods.reset();
    EXPECT_TRUE(foods.foods().isEmpty());
    EXPECT_TRUE(foods.aliases().isEmpty());
    EXPECT_EQ(foodsChanged.count(), 1);
    EXPECT_EQ(seedChanged.count(), 0); // it was false already
    // Read from the cache underneath: the saved food and alias are still there though the lists in
    // memory are empty.
    EXPECT_EQ(cache.loadManualAddFoods().size(), 1);
    EXPECT_EQ(cache.loadManualAddAliases().size(), 1);
}

TEST_F(LocalFoodCacheTest, AbsorbingADayStampsItsPlanFoodsWithTheDay) {
    LocalFoodCache foods(&cache, &api);
    QSignalSpy changed(&foods, &LocalFoodCache::foodsChanged);

    // Nothing to take: no change, nothing written.
    foods.absorbPlanFoods(DayState(), QStringLiteral("2025-03-10"));
    foods.absorbPlanFoods(dayWith({}), QStringLiteral("2025-03-10"));
    // An entry without an id, or with an empty one, can't be remembered, since foods are told
    // apart by id.
    foods.absorbPlanFoods(dayWith({entry(std::nullopt, "NoId", 1), entry(QString(), "Empty", 1)}),
                          QStringLiteral("2025-03-10"));
    EXPECT_EQ(changed.count(), 0);
    // Looks for the key itself, so writing even an empty list would fail here.
    EXPECT_FALSE(defaults.contains(LocalCache::manualAddFoodsKey));

    // The first of two entries of one food wins; planned and eaten alike.
    const DayState day10 = dayWith({entry(QStringLiteral("f1"), "Oats", 389),
                                    entry(QStringLiteral("f1"), "Oats again", 1),
                                    entry(QStringLiteral("f2"), "Skyr", 63)});
    foods.absorbPlanFoods(day10, QStringLiteral("2025-03-10"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(foods.foods().size(), 2);
    // The entry with 389 kcal was taken and the later one with 1 kcal ignored. Both foods carry
    // the same stamp, so Oats comes before Skyr by name.
    EXPECT_EQ(foods.foods().at(0), (CachedFood{QStringLiteral("f1"), QStringLiteral("Oats"), 389, 1,
                                               2, 3, QStringLiteral("2025-03-10")}));
    EXPECT_EQ(cache.loadManualAddFoods(), foods.foods());

    // The same day again, or an older one, changes nothing.
    foods.absorbPlanFoods(day10, QStringLiteral("2025-03-10"));
    foods.absorbPlanFoods(dayWith({entry(QStringLiteral("f1"), "Old oats", 1)}),
                          QStringLiteral("2025-03-09"));
    // The count is still 1 after two more calls: a food is replaced only when the day is later
    // than its stamp.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(foods.foods().at(0).name, QStringLiteral("Oats"));

    // A newer day restamps the food and takes the plan's name and values.
    foods.absorbPlanFoods(dayWith({entry(QStringLiteral("f2"), "Greek skyr", 70)}),
                          QStringLiteral("2025-03-11"));
    // The later stamp also moves f2 from second place to the front, ahead of f1, which keeps
    // 2025-03-10.
    EXPECT_EQ(foods.foods().at(0), (CachedFood{QStringLiteral("f2"), QStringLiteral("Greek skyr"),
                                               70, 1, 2, 3, QStringLiteral("2025-03-11")}));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LocalFoodCacheTest, TheListKeepsTheNewest200AndDropsWhatSortsLast) {
    QList<CachedFood> full;
    // The number is padded to three digits, so that names sort as the numbers do: "Food 009"
    // before "Food 010". These 199 foods and the old one below fill the list to exactly 200.
    for (int i = 0; i < 199; ++i)
        full.append(food(QString::number(i), QStringLiteral("Food %1").arg(i, 3, 10, QChar(u'0')),
                         QStringLiteral("2025-03-05")));
    // Oldest stamp sorts last; of equal stamps the greater name does.
    full.append(food(QStringLiteral("old"), QStringLiteral("A"), QStringLiteral("2025-03-01")));
    cache.saveManualAddFoods(full);
    LocalFoodCache foods(&cache, &api);
    ASSERT_EQ(foods.foods().size(), 200);

    foods.absorbPlanFoods(dayWith({entry(QStringLiteral("new"), "New", 1)}),
                          QStringLiteral("2025-03-06"));
    EXPECT_EQ(foods.foods().size(), 200);
    EXPECT_EQ(foods.foods().first().foodId, QStringLiteral("new"));
    // The new food makes 201, so the one with the oldest stamp goes. Food 198 has the greatest
    // name among those of 2025-03-05 and is now last.
    EXPECT_EQ(foods.foods().last().foodId, QStringLiteral("198"));
    EXPECT_FALSE(ids(foods.foods()).contains(QStringLiteral("old")));

    foods.absorbPlanFoods(dayWith({entry(QStringLiteral("newer"), "Newer", 1)}),
                          QStringLiteral("2025-03-06"));
    // The list overflows again. No older stamp is left, so food 198 goes by its name and 197
    // becomes the last.
    EXPECT_EQ(foods.foods().last().foodId, QStringLiteral("197"));
    EXPECT_EQ(cache.loadManualAddFoods().size(), 200);
}

TEST_F(LocalFoodCacheTest, TheSeedMergesTheRecentFoodsOncePerLaunch) {
    backend.on("GET", "/api/foods/recent",
               FakeBackend::Response::json(
                   200, recentFoodsJson(R"({"foodId":"f1","name":"Oats","kcalPer100g":389,)"
                                        R"("proteinG":17,"carbsG":66,"fatG":7,)"
                                        R"("lastUsedAt":"2025-03-09T08:00:00Z",)"
                                        R"("aliases":["Porridge","x","!!"]},)"
                                        R"({"foodId":"f2","name":"Skyr","kcalPer100g":63,)"
                                        R"("proteinG":11,"carbsG":4,"fatG":0.2,)"
                                        R"("lastUsedAt":"2025-03-01T08:00:00Z","aliases":null})")));
    // Stamped 2025-03-05, later than the server's 2025-03-01 for the same id, so this name and
    // these values have to survive the merge.
    cache.saveManualAddFoods({food("f2", "My skyr", "2025-03-05")});
    LocalFoodCache foods(&cache, &api);
    QSignalSpy finished(&foods, &LocalFoodCache::seedFinished);

    foods.seedIfNeeded();
    // Called again before the first answer has been handled. The attempt is marked when the
    // request starts, not when it ends, so no second request goes out.
    foods.seedIfNeeded();
    EXPECT_TRUE(foods.seedAttempted());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));

    ASSERT_EQ(backend.requestCount(), 1u);
    const FakeBackend::Request request = backend.requests().at(0);
    EXPECT_EQ(request.target, "/api/foods/recent?limit=200");
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    // The newer server food is taken; the remembered one with a newer stamp
    // stays; one-letter aliases count here, empty keys do not.
    EXPECT_EQ(foods.foods(), (QList<CachedFood>{{QStringLiteral("f1"), QStringLiteral("Oats"), 389,
                                                 17, 66, 7, QStringLiteral("2025-03-09T08:00:00Z")},
                                                food("f2", "My skyr", "2025-03-05")}));
    // "Porridge" is normalised, and "x" is accepted although learnAlias refuses one-letter keys.
    // The null alias list of f2 adds nothing and does not make the answer fail to decode.
    const QMap<QString, QString> aliases{{QStringLiteral("porridge"), QStringLiteral("f1")},
                                         {QStringLiteral("x"), QStringLiteral("f1")}};
    EXPECT_EQ(foods.aliases(), aliases);
    EXPECT_EQ(cache.loadManualAddAliases(), aliases);
    EXPECT_EQ(cache.loadManualAddFoods(), foods.foods());

    // After a sign-out's reset the seed runs once more.
    foods.reset();
    foods.seedIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_EQ(backend.requestCount(), 2u);
}

TEST_F(LocalFoodCacheTest, AFailedSeedChangesNothingAndIsNotRetried) {
    const QList<std::pair<const char*, FakeBackend::Response>> answers = {
        {"server error", FakeBackend::Response::json(500, "{}")},
        {"missing key", FakeBackend::Response::json(200, recentFoodsJson(R"({"foodId":"f1"})"))},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        FakeBackend failing;
        failing.on("GET", "/api/foods/recent", answer);
        // Its own connections, closed before the backend stops.
        QNetworkAccessManager failingNetwork;
        APIClient failingClient(failing.baseUrl(), &keychain, &failingNetwork);
        cache.saveManualAddFoods({food("f1", "Oats", "2025-03-05")});
        LocalFoodCache foods(&cache, &failingClient);
        QSignalSpy finished(&foods, &LocalFoodCache::seedFinished);
        QSignalSpy changed(&foods, &LocalFoodCache::foodsChanged);
        LogCapture logs;

        foods.seedIfNeeded();
        // seedFinished is sent after a failure too, so whoever waits for it is not left hanging.
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        // The mark stays set after a failure, so this call sends nothing and the request count
        // remains 1.
        foods.seedIfNeeded();
        EXPECT_EQ(failing.requestCount(), 1u);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_TRUE(logs.lines(QStringLiteral("com.kolvane.app.LocalCache")).isEmpty());
    }
}

TEST_F(LocalFoodCacheTest, WithTwoHundredFoodsTheSeedIsMarkedButNotFetched) {
    QList<CachedFood> full;
    // The list is already at its limit of 200, and the seed has no room to fill.
    for (int i = 0; i < 200; ++i)
        full.append(food(QString::number(i), QStringLiteral("Food"), QStringLiteral("2025-03-05")));
    cache.saveManualAddFoods(full);
    LocalFoodCache foods(&cache, &api);

    foods.seedIfNeeded();
    EXPECT_TRUE(foods.seedAttempted());
    // Runs the event loop for 50 ms, so that a request sent by mistake could reach the backend
    // before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(backend.requestCount(), 0u);
}

} // namespace
