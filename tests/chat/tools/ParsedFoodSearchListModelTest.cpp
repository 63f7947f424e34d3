/*
 * Drives the list of parsed food terms through its three stages: picking a candidate for a term,
 * holding the amount as text, and sending the entries in one request. The state tests build the
 * model with a null client and read states, alternatives and entries directly. The add tests give
 * it the fixture's client, await add, and then look at the recorded request, the error text, the
 * commit callback and the haptic. Choice and amount meet in entries, so what the state tests check
 * there is what the add tests see in the sent body.
 */
#include "chat/tools/ParsedFoodSearchListModel.h"

#include "platform/Haptics.h"
#include "support/Await.h"
#include "support/BackendFixture.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Model = ParsedFoodSearchListModel;
using Term = ParseFoodSearchOutput::Term;
using Candidate = ParseFoodSearchOutput::Candidate;

Candidate food(const QString& id, const QString& name = {}) {
    Candidate c;
    c.foodId = id;
    c.name = name.isEmpty() ? id : name;
    return c;
}

// The braces follow the Term's field order, words and quantity first, which differs from the
// parameter order here.
Term term(QList<Candidate> candidates, std::optional<QString> preselected = std::nullopt,
          std::optional<double> quantity = std::nullopt, const QString& words = "oats") {
    return {words, quantity, std::move(candidates), std::move(preselected)};
}

} // namespace

// What a row shows is what the add sends: a preselected id that matches no
// candidate shows the first candidate, adds it too and does not offer it as
// an alternative; without candidates the term shows no food and is left out.
TEST(ParsedFoodSearchListModelTest, ARowAddsTheFoodItShows) {
    struct Row {
        const char* what;
        Term term;
        QString shown; // empty: "No match found"
        QString added; // empty: left out of the request
        qsizetype alternatives;
    };
    // The alternatives are the candidates less the one shown: three candidates give 2, and an
    // unknown "zz" over a and b shows a and leaves 1. A term without candidates gives 0.
    const Row rows[] = {
        {"no preselection", term({food("a"), food("b"), food("c")}), "a", "a", 2},
        {"preselected second", term({food("a"), food("b"), food("c")}, "b"), "b", "b", 2},
        {"preselected unknown", term({food("a"), food("b")}, "zz"), "a", "a", 1},
        {"preselected empty", term({food("a")}, ""), "a", "a", 0},
        {"one candidate, chosen", term({food("a")}), "a", "a", 0},
        {"no candidates", term({}), "", "", 0},
        {"no candidates but preselected", term({}, "ghost"), "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Model model({row.term}, "lunch", "2025-03-04", {}, nullptr);
        const auto shown = model.chosen(0);
        EXPECT_EQ(shown ? shown->foodId : QString(), row.shown);
        const auto entries = model.entries();
        EXPECT_EQ(entries.isEmpty() ? QString() : entries.first().foodId, row.added);
        EXPECT_EQ(model.alternatives(0).size(), row.alternatives);
    }
}

TEST(ParsedFoodSearchListModelTest, ChoosingAnAlternativeClosesTheListAndSwapsPlaces) {
    Model model({term({food("a"), food("b"), food("c")})}, "lunch", "2025-03-04", {}, nullptr);
    model.toggleExpanded(0);
    EXPECT_TRUE(model.states()[0].expanded);
    model.choose(0, "c");
    EXPECT_FALSE(model.states()[0].expanded);
    EXPECT_EQ(model.chosen(0)->foodId, "c");
    QStringList others;
    // The alternatives keep the candidates' order: with c chosen, a returns to its place before b.
    for (const auto& c : model.alternatives(0))
        others.append(c.foodId);
    EXPECT_EQ(others, (QStringList{"a", "b"}));
    // Out-of-range positions are ignored, never read.
    model.toggleExpanded(5);
    model.choose(-1, "a");
    EXPECT_EQ(model.setAmountText(3, "12"), QString());
}

TEST(ParsedFoodSearchListModelTest, AmountsAsTypedAndAsSent) {
    struct Row {
        const char* what;
        QString typed;
        QString kept;
        std::optional<double> sent;
    };
    // Typed text is filtered first: numeric characters stay, up to four, so "12345" becomes
    // "1234". Reading it as grams is a second, stricter step, in which "1½" and the Arabic-Indic
    // digits give no amount. "0" also stays visible but sends none.
    const Row rows[] = {
        {"letters between digits", "1a2b3", "123", 123},
        {"a fifth digit", "12345", "1234", 1234},
        {"a pasted space", "1 500", "1500", 1500},
        {"zero", "0", "0", std::nullopt},
        {"a sign is dropped", "-5", "5", 5},
        {"a Han numeral stays but does not read", "三", "三", std::nullopt},
        {"a fraction sign stays but does not read", "1½", "1½", std::nullopt},
        {"Arabic-Indic digits", "١٢", "١٢", std::nullopt},
        {"nothing numeric", "abc", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Model model({term({food("a")})}, "lunch", "2025-03-04", {}, nullptr);
        EXPECT_EQ(model.setAmountText(0, row.typed), row.kept);
        // first() relies on the entry staying in the list when the amount does not read; it is
        // amountG that is empty then.
        EXPECT_EQ(model.entries().first().amountG, row.sent);
    }
    // Called directly, the reader has no four-character limit: it takes a leading plus and values
    // up to the largest signed 64-bit integer, and one more gives nothing.
    EXPECT_EQ(Model::amountGrams("+7"), 7);
    EXPECT_EQ(Model::amountGrams("9223372036854775807"), 9223372036854775807.0);
    EXPECT_EQ(Model::amountGrams("9223372036854775808"), std::nullopt);
    EXPECT_EQ(Model::amountGrams("+-1"), std::nullopt);
    EXPECT_EQ(Model::amountGrams(""), std::nullopt);
}

TEST(ParsedFoodSearchListModelTest, FirstAmountFromTheQuantity) {
    // Halves round away from zero, so 2.5 gives "3" and -2.5 gives "-3". The four-character limit
    // is for typed text and does not cut 123456. NaN and 1e300 leave the field empty, like a
    // missing quantity.
    const std::pair<std::optional<double>, QString> rows[] = {
        {152.5, "153"},
        {2.5, "3"},
        {0.4, "0"},
        {-2.5, "-3"},
        {123456.0, "123456"},
        {std::nullopt, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {1e300, ""},
    };
    for (const auto& [quantity, amount] : rows)
        EXPECT_EQ(Model::initialState(term({food("a")}, std::nullopt, quantity)).amount, amount);
}

class ParsedFoodSearchAddTest : public ::testing::Test, protected BackendFixture {
protected:
    void SetUp() override {
        signIn();
        Haptics::clearRecorded();
    }

    // Replaces the model of an earlier call, which makes the pointer that call returned invalid.
    Model* make(QList<Term> terms) {
        m_model = std::make_unique<Model>(
            std::move(terms), "dinner", "2025-03-04", [this] { ++committed; }, &api);
        return m_model.get();
    }

    int committed = 0;
    std::unique_ptr<Model> m_model;
};

TEST_F(ParsedFoodSearchAddTest, TypedTextBecomesTheSentBody) {
    backend.on("POST", "/api/tools/add-meal-entries",
               FakeBackend::Response::json(200, R"({"createdCount":2,"ids":["e1","e2"],)"
                                                R"("entries":[],"totals":{"kcal":1,"proteinG":1,)"
                                                R"("carbsG":1,"fatG":1}})"));
    // Three terms give two entries: basmati takes its 150 from the quantity, egg gets 20 once the
    // x is filtered from "2x0", and the last has no candidates, so "ghost" adds nothing.
    Model* model = make({term({food("rice"), food("basmati")}, "basmati", 150), term({food("egg")}),
                         term({}, "ghost")});
    model->setAmountText(1, "2x0");
    await(model->add());

    ASSERT_EQ(backend.requestCount(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(backend.requests()[0].bodyBytes()).object();
    EXPECT_EQ(body["date"], "2025-03-04");
    const QJsonArray entries = body["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject(),
              (QJsonObject{{"foodId", "basmati"}, {"mealType", "dinner"}, {"amountG", 150}}));
    EXPECT_EQ(entries[1].toObject(),
              (QJsonObject{{"foodId", "egg"}, {"mealType", "dinner"}, {"amountG", 20}}));
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(Haptics::recorded(), QStringList{"impact.medium"});
    EXPECT_FALSE(model->committing());
    EXPECT_FALSE(model->errorText());
}

TEST_F(ParsedFoodSearchAddTest, FailuresShowOneTextAndLeaveTheRows) {
    struct Row {
        const char* what;
        int status;
        std::string body;
    };
    // An error can come with status 200, so the body has to be read before an add counts as done.
    const Row rows[] = {
        {"envelope error", 200, R"({"error":"food_not_found"})"},
        {"server error", 500, R"({"error":"internal"})"},
        {"unreadable answer", 200, R"({"createdCount":"many"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        backend.on("POST", "/api/tools/add-meal-entries",
                   FakeBackend::Response::json(row.status, row.body));
        Model* model = make({term({food("a")}, std::nullopt, 80)});
        const auto before = model->states();
        await(model->add());
        EXPECT_EQ(model->errorText(), Model::addFailed);
        EXPECT_FALSE(model->committing());
        EXPECT_EQ(model->states(), before);
        EXPECT_EQ(committed, 0);
        EXPECT_TRUE(Haptics::recorded().isEmpty());
    }
}

TEST_F(ParsedFoodSearchAddTest, NothingToAddSendsNothingAndTheNextAddClearsTheText) {
    Model* model = make({term({}), term({})});
    // The title goes by the number of terms, not by what can be added: two terms without
    // candidates still say "Add all foods".
    EXPECT_EQ(model->addTitle(), "Add all foods");
    await(model->add());
    EXPECT_EQ(model->errorText(), Model::nothingToAdd);
    EXPECT_EQ(backend.requestCount(), 0u);

    backend.on("POST", "/api/tools/add-meal-entries",
               FakeBackend::Response::json(200, R"({"error":"nope"})"));
    Model* single = make({term({food("a")})});
    EXPECT_EQ(single->addTitle(), "Add food");
    await(single->add());
    EXPECT_EQ(single->errorText(), Model::addFailed);
    // Editing keeps the text; the next add with entries clears it at its start.
    single->setAmountText(0, "5");
    EXPECT_EQ(single->errorText(), Model::addFailed);
    // The second add fails as well and sets the text again, so the cleared state has to be caught
    // while the request is under way.
    bool clearedWhileSending = false;
    QObject::connect(single, &Model::changed, [&] {
        if (single->committing())
            clearedWhileSending = !single->errorText().has_value();
    });
    await(single->add());
    EXPECT_TRUE(clearedWhileSending);
}
