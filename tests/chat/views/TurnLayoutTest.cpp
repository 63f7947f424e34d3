/*
 * Checks how the parts of a turn are divided into activity, cards and one final text, and how the
 * activity is then summed up and drawn. Parts go through TurnLayout::build() with an optional day,
 * whose toolDisplay map decides which tools become cards. The resulting activity list feeds the
 * finished and live summaries, the body blocks and the accordion itself. Most results are
 * flattened into short id strings, so one comparison covers both membership and order.
 */
#include "chat/views/TurnLayout.h"

#include "chat/views/TurnActivityAccordion.h"
#include "day/DayState.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Part = UIMessage::Part;
using State = UIMessage::ToolState;

// The text has to hold a JSON object: QJsonDocument gives an empty object for anything else, and a
// typing mistake would then pass as "{}".
JSONValue json(const char* text) {
    return JSONValue::fromJson(JsonReader(QJsonDocument::fromJson(text).object()));
}

// The output names "oats" whatever the input is, and it is attached in every state, pending and
// failed ones included. The state and the input are what the tests vary.
Part search(const char* callId, State state = State::complete(),
            const char* input = R"({"query":"oats"})") {
    return Part::tool(QString::fromLatin1(callId), u"searchFoods"_qs, state, json(input),
                      json(R"({"query":"oats","count":2,"results":[]})"));
}

// "a:<item ids>|c:<card ids>|f:<final id>"
QString outline(const TurnLayout& layout) {
    // The final text is written as id@index, where the index is its place in the original list of
    // parts. Nothing follows "f:" when there is no final text.
    QStringList activity;
    for (const auto& item : layout.activity)
        activity << item.id();
    QStringList cards;
    for (const auto& card : layout.cards)
        cards << card.id();
    return u"a:"_qs + activity.join(u',') + u"|c:"_qs + cards.join(u',') + u"|f:"_qs +
           (layout.finalText
                ? layout.finalText->id + u'@' + QString::number(layout.finalText->partIndex)
                : QString());
}

// Keeps two cases apart that lead to different layouts: a day without a map, and a day whose map
// is empty.
std::optional<DayState> dayWith(std::optional<QMap<QString, QString>> toolDisplay) {
    DayState day;
    day.toolDisplay = std::move(toolDisplay);
    return day;
}

} // namespace

TEST(TurnLayoutTest, PartsByDayState) {
    // Positions matter here. The file part has no id and is named after its index, card-idx-6, and
    // the final text t2 stands at index 8. The reply part at index 7 shows up in no group.
    const QList<Part> mixed = {
        Part::reasoning(u"r1"_qs, u"think"_qs, true),
        search("s1"),
        Part::text(u"t1"_qs, u"Looking…"_qs),
        Part::tool(u"c1"_qs, u"addMealEntries"_qs, State::error(u"boom"_qs)),
        search("s2", State::pending()),
        Part::tool(u"c2"_qs, u"logWeight"_qs, State::complete()),
        Part::file(u"image/jpeg"_qs, u"r2://a"_qs, std::nullopt),
        Part::replyTo(ReplyToData{}),
        Part::text(u"t2"_qs, u"Done."_qs),
    };
    // Without a map the built-in choice applies: addMealEntries becomes a card, while searchFoods
    // and logWeight stay in the activity.
    const QString fallback =
        u"a:reason-r1,search-s1,text-t1,search-s2,tool-c2|c:card-c1,card-idx-6|f:t2@8"_qs;
    struct Case {
        const char* name;
        std::optional<DayState> day;
        QString expected;
    };
    // A map replaces the built-in choice instead of adding to it. With only searchFoods set to
    // "card", both searches become cards and addMealEntries, now unlisted, moves to the activity.
    // The value has to be exactly "card".
    const QList<Case> cases = {
        {"no day state", std::nullopt, fallback},
        {"no toolDisplay", dayWith(std::nullopt), fallback},
        {"empty map: every tool is activity", dayWith(QMap<QString, QString>{}),
         u"a:reason-r1,search-s1,text-t1,tool-c1,search-s2,tool-c2|c:card-idx-6|f:t2@8"_qs},
        {"searches as cards", dayWith(QMap<QString, QString>{{u"searchFoods"_qs, u"card"_qs}}),
         u"a:reason-r1,text-t1,tool-c1,tool-c2|c:card-s1,card-s2,card-idx-6|f:t2@8"_qs},
        {"other letter case is no card",
         dayWith(QMap<QString, QString>{{u"searchFoods"_qs, u"Card"_qs}}),
         u"a:reason-r1,search-s1,text-t1,tool-c1,search-s2,tool-c2|c:card-idx-6|f:t2@8"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outline(TurnLayout::build(mixed, c.day ? &*c.day : nullptr)), c.expected)
            << c.name;
}

TEST(TurnLayoutTest, FinalTextIsTheLastTextPart) {
    // No parts give no final text, whereas a single empty text part is still the final one, at
    // index 0.
    EXPECT_EQ(outline(TurnLayout::build({}, nullptr)), u"a:|c:|f:"_qs);
    EXPECT_EQ(outline(TurnLayout::build({Part::text(u"a"_qs, u""_qs)}, nullptr)),
              u"a:|c:|f:a@0"_qs);
    // The last text wins even when it is blank, and the earlier "x" becomes interim activity.
    EXPECT_EQ(outline(TurnLayout::build(
                  {Part::text(u"a"_qs, u"x"_qs), Part::text(u"b"_qs, u" "_qs)}, nullptr)),
              u"a:text-a|c:|f:b@1"_qs);
    // A text followed by cards stays the answer, drawn below them.
    EXPECT_EQ(
        outline(TurnLayout::build({Part::text(u"a"_qs, u"x"_qs),
                                   Part::tool(u"c"_qs, u"getTodayTotals"_qs, State::pending())},
                                  nullptr)),
        u"a:|c:card-c|f:a@0"_qs);
}

TEST(TurnLayoutTest, SearchRowsFollowTheToolState) {
    // Dereferences the result without a check, so it may be used only with parts that yield a row.
    // A part of another tool gives an empty optional.
    const auto rowOf = [](const Part& part) { return *SearchFoodsRowModel::fromPart(part); };
    // A pending call has two stages: Pending while its input holds no query yet, and InFlight once
    // the query is known.
    EXPECT_TRUE(std::holds_alternative<SearchFoodsRowModel::Pending>(
        rowOf(search("a", State::pending(), "{}")).state));
    EXPECT_TRUE(std::holds_alternative<SearchFoodsRowModel::InFlight>(
        rowOf(search("a", State::pending())).state));
    // An empty query does not count, nor does an empty entry in the list, so the row takes "rice",
    // the first entry with text.
    const auto fromQueries =
        rowOf(search("a", State::pending(), R"({"query":"","queries":["","rice"]})"));
    EXPECT_EQ(fromQueries.query, u"rice"_qs);
    EXPECT_EQ(
        std::get<SearchFoodsRowModel::Failed>(rowOf(search("a", State::error(u"down"_qs))).state)
            .message,
        u"down"_qs);
    // A call marked complete but lacking an output is shown as failed, since there are no results
    // to draw.
    EXPECT_EQ(std::get<SearchFoodsRowModel::Failed>(
                  rowOf(Part::tool(u"a"_qs, u"searchFoods"_qs, State::complete(), std::nullopt,
                                   std::nullopt))
                      .state)
                  .message,
              u"Couldn't parse results."_qs);
    // The output says "oats" here, yet the row's query stays empty, so that field of the output is
    // not used to fill it.
    const auto done = rowOf(search("a", State::complete(), "{}"));
    // The output's query, which is the input's: empty when the input had none.
    EXPECT_EQ(done.query, QString());
    // The tool name is compared with its letter case, so "SearchFoods" gives no row.
    EXPECT_FALSE(
        SearchFoodsRowModel::fromPart(Part::tool(u"a"_qs, u"SearchFoods"_qs, State::pending())));
}

TEST(TurnLayoutTest, Summaries) {
    // Goes through build() so that the final text is left out of the activity, just as it is for a
    // real turn.
    const auto items = [](const QList<Part>& parts) {
        return TurnLayout::build(parts, nullptr).activity;
    };
    const QList<Part> threeSearches = {search("a"), search("b"), search("c")};
    // The empty text at the end takes the place of the final text. Without it, "y" would be the
    // final text and drop out of the activity.
    const QList<Part> thinking = {Part::text(u"1"_qs, u"x"_qs), Part::text(u"2"_qs, u"y"_qs),
                                  Part::reasoning(u"r"_qs, u"z"_qs, false),
                                  Part::text(u"f"_qs, u""_qs)};
    const QList<Part> mixed = {search("a"),
                               Part::tool(u"t"_qs, u"logWeight"_qs, State::complete())};
    struct Case {
        QList<Part> parts;
        std::optional<double> duration;
        QString expected;
    };
    // Durations are rounded to whole seconds, with at least one shown: 11.6 gives 12, 2.5 gives 3,
    // and 0.3 would round to 0 but gives 1. An infinite duration is treated like a missing one.
    // The wording depends on the mix: only searches, only texts and reasoning, or anything else,
    // which includes an empty list with a duration.
    const QList<Case> cases = {
        {threeSearches, 11.6, u"Searched foods \u00B7 3 \u00B7 12s"_qs},
        {threeSearches, std::nullopt, u"Searched foods \u00B7 3"_qs},
        {thinking, 0.3, u"Thought for 1s"_qs},
        {thinking, 2.5, u"Thought for 3s"_qs},
        {thinking, std::nullopt, u"Thought about it"_qs},
        {mixed, std::nullopt, u"Activity"_qs},
        {mixed, 8, u"Worked for 8s"_qs},
        {mixed, std::numeric_limits<double>::infinity(), u"Activity"_qs},
        {{}, 4, u"Worked for 4s"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurnActivitySummary::finishedSummary(items(c.parts), c.duration), c.expected)
            << c.expected.toStdString();

    const auto live = [&](const QList<Part>& parts) {
        return TurnActivitySummary::liveSummary(items(parts));
    };
    // A pending search names its query, falls back to "foods" when it has none, and changes to the
    // past tense when it is complete.
    EXPECT_EQ(live({search("a", State::pending())}), u"Searching oats\u2026"_qs);
    EXPECT_EQ(live({search("a", State::pending(), "{}")}), u"Searching foods\u2026"_qs);
    EXPECT_EQ(live({search("a")}), u"Searched foods"_qs);
    // The last line that holds text is shown, trimmed, so the trailing tab and line breaks do not
    // matter.
    EXPECT_EQ(
        live({Part::text(u"i"_qs, u"first\n  second line \t\n\n"_qs), Part::text(u"f"_qs, u""_qs)}),
        u"second line"_qs);
    // U+2028 separates lines too. What follows it is blank, and the summary falls back to the
    // general wording and not to "first".
    EXPECT_EQ(live({Part::text(u"i"_qs, u"first\u2028   "_qs), Part::text(u"f"_qs, u""_qs)}),
              u"Working\u2026"_qs);
    EXPECT_EQ(live({Part::reasoning(u"r"_qs, u""_qs, true)}), u"Reasoning\u2026"_qs);
    EXPECT_EQ(live({}), u"Working\u2026"_qs);
}

TEST(TurnLayoutTest, BodyBlocksGroupAdjacentSearches) {
    const auto blocks = [](const QList<Part>& parts) {
        QStringList ids;
        // Each block's key, and for a search run its number of rows.
        for (const auto& b :
             TurnActivityAccordion::bodyBlocks(TurnLayout::build(parts, nullptr).activity)) {
            // Null for a block that is not a search run, so the row count is added to runs alone:
            // searches-A-2 is a run that starts with search A and has two rows.
            const auto* run = std::get_if<TurnActivityAccordion::BodyBlock::Searches>(&b.value);
            ids << (run ? b.id() + u'-' + QString::number(run->rows.size()) : b.id());
        }
        return ids.join(u' ');
    };
    // A run is named after its first search. The logWeight call stays in the activity, so it ends
    // the first run and C starts a new one.
    EXPECT_EQ(blocks({search("A"), search("B"),
                      Part::tool(u"T"_qs, u"logWeight"_qs, State::complete()), search("C")}),
              u"searches-A-2 text-tool-T searches-C-1"_qs);
    // A blank interim text is not shown but still splits the run.
    EXPECT_EQ(blocks({search("A"), Part::text(u"blank"_qs, u" \n "_qs), search("B"),
                      Part::text(u"f"_qs, u"x"_qs)}),
              u"searches-A-1 searches-B-1"_qs);
    // Searches split only by a card are adjacent.
    EXPECT_EQ(blocks({search("A"), Part::tool(u"c"_qs, u"addMealEntries"_qs, State::complete()),
                      search("B")}),
              u"searches-A-2"_qs);
}

TEST(TurnLayoutTest, HeaderTapTogglesThePanel) {
    // A search together with reasoning is neither pure searching nor pure thinking, hence "Worked
    // for 3s" in the header at the end.
    TurnActivityAccordion accordion(
        {TurnLayout::build({search("A"), Part::reasoning(u"r"_qs, u"Because."_qs, false)}, nullptr)
             .activity,
         false, 3.0});
    accordion.resize(320, 200);
    accordion.show();
    EXPECT_EQ(accordion.header()->accessibleDescription(), u"Click to show activity."_qs);
    QTest::mouseClick(accordion.header(), Qt::LeftButton);
    EXPECT_TRUE(accordion.isExpanded());
    EXPECT_EQ(accordion.header()->accessibleDescription(), u"Click to collapse activity."_qs);
    // The view for the reasoning item can be found right after the click, without waiting for the
    // opening to finish.
    EXPECT_TRUE(accordion.findChild<QWidget*>(u"reason-r"_qs));
    // The second click comes without a wait, so it may meet a body that is still growing. The
    // expanded flag turns over regardless.
    QTest::mouseClick(accordion.header(), Qt::LeftButton);
    EXPECT_FALSE(accordion.isExpanded());
    EXPECT_EQ(accordion.header()->accessibleName(), u"Worked for 3s"_qs);
}

TEST(TurnLayoutTest, Snapshot) {
    // Covers reasoning, a finished and a pending search, interim text and another tool in one
    // list. The closing "Done" is the final text and therefore not part of the panels.
    const auto items =
        TurnLayout::build({Part::reasoning(u"r"_qs, u"They asked for a breakfast log."_qs, false),
                           search("A"), search("B", State::pending(), R"({"query":"banana"})"),
                           Part::text(u"i"_qs, u"Found oats; logging now."_qs),
                           Part::tool(u"w"_qs, u"logWeight"_qs, State::complete()),
                           Part::text(u"f"_qs, u"Done"_qs)},
                          nullptr)
            .activity;
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The column lives on the stack and owns the layout and both panels, so each round starts
        // with new widgets and nothing needs deleting.
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        // One panel is streaming and closed, the other finished and open, so a single picture
        // shows both headers and a full body.
        layout->addWidget(new TurnActivityAccordion({items, true, std::nullopt}));
        auto* open = new TurnActivityAccordion({items, false, 11.6});
        open->toggle();
        layout->addWidget(open);
        // Takes up the spare height, so the panels keep to the top at their own size.
        layout->addStretch();
        // The opened panel grows in over 0.2 s.
        Snapshot::render(&column, {360, 420}, scheme, u"TurnActivityAccordion"_qs,
                         [](QWidget*) { QTest::qWait(300); });
    }
}
