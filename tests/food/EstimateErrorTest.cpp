/*
 * Pins down how failures of the estimate flow become errors a user can read. A code from the
 * server's answer or a thrown exception is turned into one EstimateError, whose message and
 * optional action title are what a screen can show. The raw strings of the meal types are checked
 * here too.
 */
#include "food/EstimateError.h"

#include "food/EstimateMealType.h"
#include "net/APIError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The fallback text for a code or exception that has no mapping of its own.
const QString somethingWrong = QStringLiteral("Something went wrong. Try again.");

TEST(EstimateErrorTest, ServerCodesMapExactly) {
    // Matching is exact and case-sensitive, so a capital N or an empty code falls back to the
    // generic text.
    const std::pair<QString, EstimateError> cases[] = {
        {"no_targets_set", EstimateError::noTargets()},
        {"invalid_input", EstimateError::invalidInput()},
        {"analysis_failed", EstimateError::analysisFailed()},
        {"No_targets_set", EstimateError::generic(somethingWrong)},
        {"", EstimateError::generic(somethingWrong)},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(EstimateError::fromServerCode(code), expected) << code.toStdString();
}

TEST(EstimateErrorTest, ThrownErrorsMapByKind) {
    const APIError unprocessable = APIError::server(422, QStringLiteral("{}"));
    const APIError transport = APIError::transport(QStringLiteral("refused"));
    // Status 400 maps without a body. The 422 below keeps its own description.
    EXPECT_EQ(EstimateError::from(APIError::server(400, std::nullopt)),
              EstimateError::invalidInput());
    EXPECT_EQ(EstimateError::from(unprocessable),
              EstimateError::generic(unprocessable.errorDescription()));
    EXPECT_EQ(EstimateError::from(APIError::unauthorized()), EstimateError::signInRequired());
    EXPECT_EQ(EstimateError::from(transport), EstimateError::generic(transport.errorDescription()));
    EXPECT_EQ(EstimateError::from(HandledEstimateError(EstimateError::analysisFailed())),
              EstimateError::analysisFailed());
    // The exception's own text, "x", does not reach the user.
    EXPECT_EQ(EstimateError::from(std::runtime_error("x")), EstimateError::generic(somethingWrong));
    // Generic errors compare by message, so the comparisons above check the text as well as the
    // kind.
    EXPECT_NE(EstimateError::generic(QStringLiteral("a")), EstimateError::generic("b"));
}

TEST(EstimateErrorTest, OnlyTheErrorsThatEndTheFlowHaveAnAction) {
    EXPECT_EQ(EstimateError::noTargets().actionTitle(), "Close and set targets");
    EXPECT_EQ(EstimateError::signInRequired().actionTitle(), "Close");
    // No action title: the user can correct the input and stay in the flow.
    EXPECT_EQ(EstimateError::invalidInput().actionTitle(), std::nullopt);
    EXPECT_EQ(EstimateError::generic(QStringLiteral("Couldn't reach Kolvane.")).message(),
              "Couldn't reach Kolvane.");
}

TEST(EstimateErrorTest, MealTypesReadOnlyTheirOwnRawValues) {
    EXPECT_EQ(estimateMealTypeFromRaw(QStringLiteral("breakfast")), EstimateMealType::breakfast);
    // An unknown or differently cased value gives nothing rather than a default meal.
    EXPECT_EQ(estimateMealTypeFromRaw(QStringLiteral("Breakfast")), std::nullopt);
    EXPECT_EQ(rawValue(EstimateMealType::snack), "snack");
}

} // namespace
