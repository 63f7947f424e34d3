#include "chat/ChatStreamingStoreFixture.h"
#include "chat/tools/SetDayTypeOutput.h"
#include "chat/tools/views/SetDayTypeCard.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "chat/tools/views/VerifyMealEntriesCard.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Tool parts as the fake backend streams them into the real chat store, and
// the models and cards the chat builds from the parts the store then holds.

namespace {

class ToolPartStreamTest : public ChatStreamingStoreTest {
protected:
    // Streams one call of `tool` with `input` and `output`, and gives back
    // the tool part the store holds afterwards.
    std::optional<UIMessage::ToolPart> streamCall(const QString& tool, const QJsonObject& input,
                                                  const QJsonValue& output) {
        const QString callId = QStringLiteral("call-") + tool;
        answer(sse(
            {start(), toolStart(callId, tool),
             frame(QStringLiteral("tool-input-available"), {{QStringLiteral("toolCallId"), callId},
                                                            {QStringLiteral("toolName"), tool},
                                                            {QStringLiteral("input"), input}}),
             frame(QStringLiteral("tool-output-available"),
                   {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("output"), output}}),
             frame(QStringLiteral("finish"))}));
        store->send(QStringLiteral("set my day type"), {});
        if (!turnEnded())
            return std::nullopt;
        for (const UIMessage& message : day(today)) {
            for (const UIMessage::Part& part : message.parts) {
                if (const auto* toolPart = part.asTool(); toolPart && toolPart->callId == callId)
                    return *toolPart;
            }
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(ToolPartStreamTest, AStreamedDayTypeCallBuildsItsModelAndCard) {
    const QJsonObject output{
        {"ok", true},
        {"localDate", "2025-03-04"},
        {"targetTypeId", "t2"},
        {"targetTypeName", "Training"},
        {"macros",
         QJsonObject{{"kcal", 2400}, {"proteinG", 160.5}, {"carbsG", 250.4}, {"fatG", 70}}}};
    const auto part = streamCall(QStringLiteral("setDayType"),
                                 {{"targetTypeId", "t2"}, {"date", "2025-03-04"}}, output);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->state, UIMessage::ToolState::complete());
    ASSERT_TRUE(part->output);

    // The output came through as doubles; the whole kcal still reads as an integer.
    const auto model = SetDayTypeOutput::fromToolOutput(*part->output);
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->macros);
    EXPECT_EQ(model->macros->kcal, std::optional<qint64>(2400));

    ToolCardHost host(part->callId, {});
    host.setPart(*part);
    auto* card = qobject_cast<SetDayTypeCard*>(host.card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->accessibleName(),
              QStringLiteral("Day type set to Training for 2025-03-04. 161 grams protein, 70 grams "
                             "fat, 250 grams carbs, 2400 kilocalories."));
}

TEST_F(ToolPartStreamTest, AStreamedOutputThatDoesNotReadShowsThePill) {
    // A fractional count cannot be the number of entries marked eaten.
    const auto part = streamCall(
        QStringLiteral("verifyMealEntries"), {{"ids", QJsonArray{"e1"}}},
        QJsonObject{
            {"verifiedCount", 1.5},
            {"totalsAfter",
             QJsonObject{{"kcal", 1800}, {"proteinG", 90}, {"carbsG", 200}, {"fatG", 60}}}});
    ASSERT_TRUE(part);
    ToolCardHost host(part->callId, {});
    host.setPart(*part);
    EXPECT_EQ(host.card(), nullptr);
    ASSERT_NE(host.pill(), nullptr);
    EXPECT_EQ(host.pill()->text(), QStringLiteral("Couldn't render verification."));
}
