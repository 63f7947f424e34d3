/*
 * Checks the form in which a user reviews how a sheet was understood, from the analysis to the
 * activation. The tests start a mapping in the store, let the fake backend answer the analysis,
 * change the mapping or stage choices through the store, and read the result from the model's
 * fields(). The activation test also watches the scroll requests the model sends when the backend
 * refuses. Confidence tags and rule options are static helpers and are tested without a store.
 */
#include "sheets/MentorSheetSetupModel.h"

#include "sheets/SheetTestData.h"
#include "sheets/views/SheetWidgets.h"
#include "support/Await.h"
#include "support/BackendFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Model = MentorSheetSetupModel;
using State = MentorSheetStore::MappingState;

struct SetupFixture : ::testing::Test, BackendFixture {
    MentorSheetStore store{&api, nullptr};
    Model model{&store, &api};

    SetupFixture() { signIn(); }
    // Leaves the store in the loaded state, which mapping() and edit() need. A failed wait ends
    // only this helper, not the test that called it.
    void open(const std::string& answer = analysis()) {
        backend.on("POST", "/api/tools/analyze-sheet", FakeBackend::Response::json(200, answer));
        store.startMapping(MappingSession::Source::manual);
        ASSERT_TRUE(waitUntil([&] { return store.mappingState().kind == State::Kind::loaded; }));
    }
    SheetMapping mapping() const { return *store.mappingState().mapping; }
    // Works on a copy and hands it back through setMappingState(), so the model sees the change in
    // the way it sees any other state.
    void edit(const std::function<void(SheetMapping&)>& change) {
        SheetMapping copy = mapping();
        change(copy);
        store.setMappingState(State::loaded(copy));
    }
};

} // namespace

TEST(MentorSheetSetupModelTest, TagsAreClearFromPointEight) {
    // The threshold itself counts as clear: 0.8 passes and 0.79 asks for a check.
    EXPECT_TRUE(ConfidenceTag::isClear(0.8));
    EXPECT_FALSE(ConfidenceTag::isClear(0.79));
    EXPECT_EQ(ConfidenceTag::textFor(0.79), QStringLiteral("Please check, click if correct"));
    EXPECT_EQ(ConfidenceTag::textFor(1.0), QStringLiteral("Looks clear"));
}

TEST(MentorSheetSetupModelTest, EffectiveRuleOptionsAlwaysHoldTheCurrentRule) {
    using R = EffectiveRule;
    // Five options are the fixed list; a rule outside it is added as a sixth, so the current rule
    // can be shown. RowDate{1} is in the list, while RowDate{-2} is added with the key
    // "rowDate.-2" and the label "2 days before", without the sign.
    const std::tuple<R, int, QString, QString> cases[] = {
        {R{R::RowDate{1}}, 5, "rowDate.1", "The next day"},
        {R{R::RowDate{3}}, 6, "rowDate.3", "3 days after they are written"},
        {R{R::RowDate{-2}}, 6, "rowDate.-2", "2 days before they are written"},
        {R{R::FixedCell{"B2"}}, 6, "fixedCell", "From a single cell at B2"},
        {R{R::UntilChanged{}}, 5, "untilChanged", "They stay until my coach changes them"},
    };
    for (const auto& [rule, count, key, label] : cases) {
        const auto options = Model::effectiveRuleOptions(rule);
        EXPECT_EQ(options.size(), count) << key.toStdString();
        EXPECT_EQ(Model::effectiveRuleKey(rule), key);
        // Key and label must match in the same option, not in two different ones.
        bool found = false;
        for (const auto& option : options)
            found |= option.key == key && option.label == label;
        EXPECT_TRUE(found) << key.toStdString();
    }
}

TEST_F(SetupFixture, PhasesAndTheLoadedForm) {
    // A store whose review has not started is shown as analysing too.
    EXPECT_EQ(model.fields().phase, Model::Phase::analysing);
    open();
    Model::Fields fields = model.fields();
    ASSERT_EQ(fields.phase, Model::Phase::loaded);
    ASSERT_EQ(fields.questions.size(), 6);
    EXPECT_DOUBLE_EQ(fields.questions[0].confidence, 0.6);
    EXPECT_EQ(fields.questions[0].anchor, QStringLiteral("section-dateColumn"));
    EXPECT_EQ(fields.columnChoices.size(), 10); // A1:J200
    ASSERT_EQ(fields.loggedRows.size(), 3);     // kcal, proteinG, training
    EXPECT_EQ(fields.loggedRows[2].split.size(), 2);
    EXPECT_EQ(fields.locationChip, QStringLiteral("On each day's row, next to my logged numbers"));
    EXPECT_EQ(fields.decimalChip, QStringLiteral("Comma (European)"));
    // The sheet's own date pattern comes first.
    EXPECT_EQ(fields.dateFormats.first(), QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(fields.dateFormats.size(), 6);
    EXPECT_FALSE(fields.reanalyzeEnabled);

    // An empty separator still shows the dot's text, but the choice is not marked as current.
    // "MM/DD/YYYY" is already among the listed formats, so the list shrinks from 6 to 5.
    edit([](SheetMapping& m) {
        m.locale.decimalSeparator = QString();
        m.locale.dateFormat = QStringLiteral("MM/DD/YYYY");
    });
    fields = model.fields();
    EXPECT_EQ(fields.decimalChip, QStringLiteral("Dot (US or English)"));
    EXPECT_FALSE(fields.decimalCurrent);
    EXPECT_EQ(fields.dateFormats.size(), 5);
    store.setDateFormat(QStringLiteral("MM/dd/yyyy")); // not the listed one
    EXPECT_EQ(model.fields().dateFormats.first(), QStringLiteral("MM/dd/yyyy"));

    // Only stages the choice: the chip follows it at once, while the summary goes on describing
    // the analysed mapping. Re-analysing becomes possible with it.
    store.chooseTargetLocation(QStringLiteral("fixedCells"));
    fields = model.fields();
    EXPECT_EQ(fields.locationChip, QStringLiteral("In fixed cells that stay in one place"));
    EXPECT_TRUE(fields.locationNotice);
    EXPECT_EQ(fields.locationSummary, QStringLiteral("On each day's row (columns B, C)."));
    EXPECT_TRUE(fields.reanalyzeEnabled);

    store.setMappingState(State::failed(QStringLiteral("unauthorized")));
    EXPECT_EQ(model.fields().failureText,
              QStringLiteral("Sign in expired. Sign out and back in to retry."));
}

TEST_F(SetupFixture, ALowConfidenceRefusalScrollsToTheFirstUncertainQuestion) {
    open(analysis(0.8));
    // Only this one drops below 0.8; the analysis was made with 0.8, which still counts as clear,
    // so the scroll target is certain.
    edit([](SheetMapping& m) { m.confidence.locationStrategy = 0.79; });
    QSignalSpy scrolls(&model, &Model::scrollRequested);
    backend.on("POST", "/api/tools/confirm-sheet-mapping",
               FakeBackend::Response::json(400, R"j({"error":"low_confidence_critical_field"})j"));
    // Returns before the backend has answered, hence the wait for the error.
    model.activate();
    ASSERT_TRUE(waitUntil([&] { return store.confirmError().has_value(); }));
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toString(), QStringLiteral("section-locationStrategy"));
    EXPECT_TRUE(model.fields().confirmErrorIsWarning);

    // A network failure shows its banner and brings it into view.
    backend.on("POST", "/api/tools/confirm-sheet-mapping", FakeBackend::Response::json(500, "{}"));
    model.activate();
    ASSERT_TRUE(waitUntil(
        [&] { return store.confirmError() == MentorSheetStore::ConfirmMappingError::network; }));
    // The spy counts on from the first refusal, so 2 means one further request, found at index 1.
    ASSERT_EQ(scrolls.size(), 2);
    EXPECT_EQ(scrolls.at(1).at(0).toString(), QString::fromLatin1(Model::confirmErrorAnchor));
    EXPECT_EQ(model.fields().confirmErrorText,
              QStringLiteral("Couldn't reach Kolvane. Try again."));

    // The training types load once, when shown.
    backend.on("POST", "/api/tools/list-training-types",
               FakeBackend::Response::json(
                   200, R"j({"types":[{"id":"t1","name":"Run"}],"categories":[]})j"));
    model.shown();
    ASSERT_TRUE(waitUntil([&] { return !model.trainingTypes().isEmpty(); }));
    model.shown();
    // A second load would have to show up in the backend, so it gets time to arrive before the
    // requests are counted.
    QTest::qWait(100);
    std::size_t requests = 0;
    for (const auto& request : backend.requests())
        requests += request.path == "/api/tools/list-training-types";
    EXPECT_EQ(requests, 1u);
    EXPECT_TRUE(model.fields().showsTrainingLink);
}
