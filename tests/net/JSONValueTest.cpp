/*
 * Pins down how a JSON value is classified, compared and written back. Text goes in through
 * parse() and comes out through write(), so a failure here can lie in the reader or the writer as
 * well as in JSONValue. The round trip relies on the equality tested before it.
 */
#include "net/JSONValue.h"

#include "net/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

JSONValue parse(const QByteArray& text) {
    return JsonReader::parse(text).read<JSONValue>();
}
QByteArray write(const JSONValue& value) {
    return JsonWriter::encode(value.toJson());
}

} // namespace

TEST(JSONValueTest, EachJsonKindReadsIntoExactlyOneCase) {
    EXPECT_EQ(parse("null").kind(), JSONValue::Kind::null);
    EXPECT_EQ(parse("true").kind(), JSONValue::Kind::boolean);
    EXPECT_EQ(parse("1").kind(), JSONValue::Kind::number);
    EXPECT_EQ(parse("\"42\"").kind(), JSONValue::Kind::string);
    EXPECT_EQ(parse("[]").kind(), JSONValue::Kind::array);
    EXPECT_EQ(parse("{}").kind(), JSONValue::Kind::object);
}

TEST(JSONValueTest, EqualityIsCaseStrict) {
    struct Case {
        JSONValue lhs;
        JSONValue rhs;
        bool equal;
    };
    // A different kind is a different value, so true is not 1. Numbers follow floating-point
    // rules: -0.0 equals 0 and NaN differs from itself. An accented e matches whether it is one
    // code point or two. Member order is ignored, array order counts.
    const Case cases[] = {
        {JSONValue::fromBool(true), JSONValue::fromNumber(1), false},
        {JSONValue::fromNumber(1), JSONValue::fromString(QStringLiteral("1")), false},
        {JSONValue::null(), JSONValue::fromArray({}), false},
        {JSONValue::null(), JSONValue::fromBool(false), false},
        {JSONValue::fromArray({}), JSONValue::fromObject({}), false},
        {JSONValue::fromNumber(-0.0), JSONValue::fromNumber(0), true},
        {JSONValue::fromNumber(std::nan("")), JSONValue::fromNumber(std::nan("")), false},
        {JSONValue::fromString(QStringLiteral("caf\u00e9")),
         JSONValue::fromString(QStringLiteral("cafe\u0301")), true},
        {parse(R"({"a":1,"b":[true,null]})"), parse(R"({"b":[true,null],"a":1})"), true},
        {parse("[1,2]"), parse("[2,1]"), false},
        {parse(R"({"a":1})"), parse(R"({"a":1,"b":2})"), false},
    };
    // The message is built only when a check fails; the NaN row could not be written, since
    // toJson() throws for it.
    for (const Case& c : cases)
        EXPECT_EQ(c.lhs == c.rhs, c.equal) << write(c.lhs).toStdString();
}

TEST(JSONValueTest, RoundTripsAndWritesWholeNumbersWithoutFraction) {
    const JSONValue nested = parse(R"([1.5,"x",null,{"k":[true,false]}])");
    EXPECT_EQ(parse(write(nested)), nested);
    EXPECT_EQ(write(parse("42")), "42");
    EXPECT_EQ(write(parse("0.5")), "0.5");
    // 2^53 + 1 has no double of its own and lands on 2^53, so the final 3 becomes 2.
    EXPECT_EQ(parse("9007199254740993"), JSONValue::fromNumber(9007199254740992.0));
    EXPECT_THROW(JSONValue::fromNumber(INFINITY).toJson(), EncodingError);
    EXPECT_THROW(JSONValue::fromArray({JSONValue::fromNumber(std::nan(""))}).toJson(),
                 EncodingError);
}
