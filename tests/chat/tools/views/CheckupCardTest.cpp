/*
 * Follows a check-in tool output from JSON to screen: the data type parses it, the card's static
 * functions turn each check-in into a line of text, and the widget is built both through the
 * registry and directly. One sample feeds most tests. Its four check-ins give four parsed entries
 * but three rows, because the last has a type the reader doesn't know. Several tests dereference
 * the decoded sample unchecked, so it must stay readable.
 */
#include "chat/tools/views/CheckupCard.h"

#include "chat/tools/AssistantPartDispatch.h"
#include "chat/tools/ToolJsonText.h"
#include "chat/tools/views/ToolCardRegistry.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

// The "logCheckup" card: which outputs read (a bad definition costs only its
// check-in), how each type's value is written, and the card drawing nothing
// when no line is left.

namespace {

std::optional<CheckupCardData> decode(const QByteArray& json) {
    return CheckupCardData::fromToolOutput(toolJson(json));
}

// Only type and unit vary between the value cases. A missing unit and an empty one are different
// inputs, and both are tried.
CheckupFieldDef def(CheckupFieldType type, std::optional<QString> unit = std::nullopt) {
    return {"k", "Label", "B", type, false, 0.9, std::move(unit)};
}

// The spaces in " 72.5 " and " Checked" show trimming at work, and a null unit sits beside an
// absent one.
const QByteArray sample = R"({"localDate":"2026-12-15","checkins":[
    {"fieldKey":"weight","value":" 72.5 ","def":{"key":"weight","label":"Weight","column":"B",
        "type":"number","required":true,"confidence":0.9,"unit":"kg"}},
    {"fieldKey":"mood","value":"calm","def":{"key":"mood","label":"Mood","column":"C",
        "type":"text","required":false,"confidence":0.8}},
    {"fieldKey":"stretched","value":" Checked","def":{"key":"stretched","label":"Stretched",
        "column":"D","type":"yes-no","required":false,"confidence":1,"unit":null}},
    {"fieldKey":"odd","value":"x","def":{"key":"odd","label":"Odd","column":"E",
        "type":"scale","required":false,"confidence":1}}]})";

} // namespace

TEST(CheckupCardTest, OutputsReadUnlessAValueIsNotText) {
    const auto payload = decode(sample);
    ASSERT_TRUE(payload);
    // Stops on a wrong count, because the lines below index up to 3.
    ASSERT_EQ(payload->checkins.size(), 4);
    EXPECT_EQ(payload->checkins[0].def->unit, "kg");
    EXPECT_FALSE(payload->checkins[2].def->unit);
    EXPECT_FALSE(payload->checkins[3].def); // unknown type: the check-in stays, bare

    // A numeric 7 as value rejects the whole output, while the string "7" reads even with a null
    // or malformed definition. Both top-level keys must be present, though the list may be empty.
    const struct {
        const char* json;
        bool reads;
    } cases[] = {
        {R"({"localDate":"2026-12-15","checkins":[]})", true},
        {R"({"localDate":"2026-12-15","checkins":[{"fieldKey":"a","value":7}]})", false},
        {R"({"localDate":"2026-12-15","checkins":[{"fieldKey":"a","value":"7","def":null}]})",
         true},
        {R"({"localDate":"2026-12-15","checkins":[{"fieldKey":"a","value":"7",)"
         R"("def":{"key":"a","label":"A","column":"B","type":"number","required":"yes",)"
         R"("confidence":1}}]})",
         true},
        {R"({"checkins":[]})", false},
        {R"({"localDate":"2026-12-15"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.json).has_value(), c.reads) << c.json;
}

TEST(CheckupCardTest, ValuesAreWrittenByTheirType) {
    using T = CheckupFieldType;
    // Numbers are trimmed and gain a non-empty unit without being parsed, so "abc" becomes "abc
    // kg". Text keeps its spaces and ignores the unit. Yes-no values ignore case and outer spaces.
    // A blank value gives no line, not "No".
    const struct {
        const char* value;
        CheckupFieldDef def;
        std::optional<QString> shown;
    } cases[] = {
        {" 72.5 ", def(T::number, "kg"), "72.5 kg"},
        {"80", def(T::number, ""), "80"},
        {"80", def(T::number), "80"},
        {"abc", def(T::number, "kg"), "abc kg"},
        {"  calm  ", def(T::text, "kg"), "  calm  "},
        {"   ", def(T::text), std::nullopt},
        {" YES ", def(T::yesNo), "Yes"},
        {"true", def(T::yesNo), "Yes"},
        {"1", def(T::yesNo), "Yes"},
        {"On", def(T::yesNo), "Yes"},
        {"checked", def(T::yesNo), "Yes"},
        {"no", def(T::yesNo), "No"},
        {"false", def(T::yesNo), "No"},
        {"0", def(T::yesNo), "No"},
        {"", def(T::yesNo), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckupCard::formatValue(QString::fromUtf8(c.value), c.def), c.shown) << c.value;

    const QList<CheckupCard::Row> rows = CheckupCard::makeRows(*decode(sample));
    ASSERT_EQ(rows.size(), 3); // in payload order, without the bare check-in
    EXPECT_EQ(rows[0].fieldKey, "weight");
    EXPECT_EQ(rows[1].fieldKey, "mood");
    EXPECT_EQ(rows[2].formatted, "Yes");
}

TEST(CheckupCardTest, TheChatShowsTheCardAndAnEmptyOneDrawsNothing) {
    UIMessage::ToolPart part{"call-1", "logCheckup", UIMessage::ToolState::complete(), std::nullopt,
                             toolJson(sample)};
    EXPECT_EQ(AssistantPartDispatch::decide(part, [](const QString&) { return true; }).view,
              AssistantPartDispatch::ToolView::card);
    const ToolCardRegistry::Entry* entry = ToolCardRegistry::entry("logCheckup");
    ASSERT_NE(entry, nullptr);
    // The unique_ptr owns the widget that the entry returns as a raw pointer.
    std::unique_ptr<QWidget> card(entry->make(part, {}));
    ASSERT_NE(qobject_cast<CheckupCard*>(card.get()), nullptr);

    // An empty list still decodes, so the card itself must collapse to zero height.
    CheckupCard empty({*decode(R"({"localDate":"2026-12-15","checkins":[]})")});
    EXPECT_TRUE(empty.drawsNothing());
    EXPECT_EQ(empty.maximumHeight(), 0);
}

TEST(CheckupCardTest, Snapshots) {
    renderBoth("CheckupCard", [] { return new CheckupCard({*decode(sample)}); });
}
