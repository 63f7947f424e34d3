/*
 * Checks that `reset` is taken from a response body only as a whole number; an absent, null or
 * textual value and an unparsable body give nullopt, not an exception.
 */
#include "net/ResetBody.h"

#include <gtest/gtest.h>

TEST(ResetBodyTest, ReadsTheResetOnlyFromAWholeNumber) {
    struct Row {
        QByteArray body;
        std::optional<qint64> reset;
    };
    const Row rows[] = {
        {R"({"error":"rate_limited","reset":1700000000})", 1700000000},
        {"{}", std::nullopt},
        {R"({"reset":null})", std::nullopt},
        {R"({"reset":"soon"})", std::nullopt},
        {"", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ResetBody::resetIn(row.body), row.reset) << row.body.toStdString();
}
