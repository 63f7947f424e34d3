#include "chat/views/MarkdownText.h"

#include "chat/views/MarkdownTextRun.h"
#include "platform/URLOpener.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

// "P:text" for a paragraph, "B:item|item" for a list; blocks joined by " / ".
QString outline(const QList<MarkdownBlock>& blocks) {
    QStringList parts;
    for (const auto& block : blocks) {
        QStringList items;
        for (const auto& item : block.items)
            items << item.text;
        parts << (block.kind == MarkdownBlock::Kind::paragraph ? u"P:"_qs : u"B:"_qs) +
                     items.join(u'|');
    }
    return parts.join(u" / "_qs);
}

struct BlockCase {
    const char* name;
    QString text;
    QString expected;
};

struct RecordingOpener : URLOpener {
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
};

// The format that covers `needle` in `inline`, whole; none when no run does.
std::optional<QTextCharFormat> formatOf(const MarkdownInline& inl, const QString& needle) {
    const qsizetype at = inl.text.indexOf(needle);
    if (at < 0)
        return std::nullopt;
    for (const auto& run : inl.runs)
        if (run.start <= at && run.start + run.length >= at + needle.size())
            return run.format;
    return std::nullopt;
}

// The first text run of a view: the first widget in it that wraps to a width.
QWidget* firstRun(const QWidget& view) {
    for (QWidget* child : view.findChildren<QWidget*>())
        if (child->sizePolicy().hasHeightForWidth())
            return child;
    return nullptr;
}

void styleForTestEarly(QWidget& view) {
    view.setFont(PulseFont::regular17());
}

} // namespace

TEST(MarkdownTextTest, BlocksFollowBlankLinesAndMarkerLines) {
    const QString tab = u"\t"_qs;
    const QList<BlockCase> cases = {
        {"prose then list", u"Intro\n\n- one\n- two"_qs, u"P:Intro / B:one|two"_qs},
        {"list lines without a blank line stay prose", u"Intro\n- one\n- two"_qs,
         u"P:Intro\n- one\n- two"_qs},
        {"blank line between items makes two lists", u"- one\n\n- two"_qs, u"B:one / B:two"_qs},
        {"indented and tabbed markers flatten", u"* a\n  - b\n\t* c"_qs, u"B:a|b|c"_qs},
        {"space-only line between items is dropped", u"- a\n   \n- b"_qs, u"B:a|b"_qs},
        {"lone hyphen is an item", u"- a\n-"_qs, u"B:a|-"_qs},
        {"hyphen and space trims to a lone hyphen", u"- a\n- "_qs, u"B:a|-"_qs},
        {"hyphen and tab trims to a lone hyphen", u"- a\n-"_qs + tab, u"B:a|-"_qs},
        {"item text keeps its own spaces", u"-   word"_qs, u"B:  word"_qs},
        {"hyphen and letter", u"- a\n-b"_qs, u"P:- a\n-b"_qs},
        {"plus bullet", u"- a\n+ b"_qs, u"P:- a\n+ b"_qs},
        {"numbered", u"- a\n1. b"_qs, u"P:- a\n1. b"_qs},
        {"bold at line start is prose", u"**bold** start"_qs, u"P:bold start"_qs},
        {"spaces only", u"   "_qs, u"P:   "_qs},
        {"three line feeds", u"a\n\n\nb"_qs, u"P:a / P:\nb"_qs},
        {"two trailing line feeds add nothing", u"a\n\n"_qs, u"P:a"_qs},
        {"three trailing line feeds add a line feed", u"a\n\n\n"_qs, u"P:a / P:\n"_qs},
        {"empty", u""_qs, u""_qs},
        {"CR LF splits nothing", u"- a\r\n- b"_qs, u"B:a\r\n- b"_qs},
        {"CR LF then line feed is not a blank line", u"a\r\n\nb"_qs, u"P:a\r\n\nb"_qs},
        {"no-break space is trimmed", u"- a\n\u00A0- b"_qs, u"B:a|b"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outline(MarkdownText::parseBlocks(c.text)), c.expected) << c.name;
}

TEST(MarkdownTextTest, InlineRunsKeepTextAndWhitespace) {
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    const QList<Case> cases = {
        {"block syntax stays literal", u"# Title\n1. one\n> quote\n```\n---"_qs,
         u"# Title\n1. one\n> quote\n```\n---"_qs},
        {"whitespace kept", u"  two  spaces \n\n  indented"_qs, u"  two  spaces \n\n  indented"_qs},
        {"indented code is text", u"    code"_qs, u"    code"_qs},
        {"trailing spaces make no hard break", u"end  \nnext"_qs, u"end  \nnext"_qs},
        {"CR LF kept", u"a\r\nb\rc"_qs, u"a\r\nb\rc"_qs},
        {"escapes", u"\\*not em\\*"_qs, u"*not em*"_qs},
        {"entity", u"fish &amp; chips"_qs, u"fish & chips"_qs},
        {"html is text", u"<b>x</b>"_qs, u"<b>x</b>"_qs},
        {"non-ASCII", u"caf\u00E9 **\u00FCber** \U0001F600"_qs,
         u"caf\u00E9 \u00FCber \U0001F600"_qs},
        {"no-break spaces of the text stay", u"\u00A0a\u00A0"_qs, u"\u00A0a\u00A0"_qs},
    };
    for (const auto& c : cases) {
        const auto inl = MarkdownText::parseInline(c.text);
        EXPECT_EQ(inl.text, c.shown) << c.name;
        EXPECT_TRUE(inl.runs.isEmpty() || c.text.contains(u'*')) << c.name;
    }
}

// Text with nothing inline markdown reads is its own parse: the same as the
// parser gives it beside an entity that makes the parser run.
TEST(MarkdownTextTest, PlainTextIsItsOwnParse) {
    const QList<QString> texts = {u"Two eggs on toast, about 350 kcal. "_qs,
                                  u"  leading and trailing  "_qs,
                                  u"lines\nand more lines \n  indented\nend  \nnext"_qs,
                                  u"# not a title\n1. not a list\n---\n= nor a heading"_qs,
                                  u"caf\u00E9 \u00FCber \u00A0no-break\u00A0"_qs,
                                  u"a: b; c/d (e) {f} 'g' \"h\" #i %j ^k |l ?m"_qs};
    for (const QString& text : texts) {
        const MarkdownInline inl = MarkdownText::parseInline(text);
        EXPECT_EQ(inl.text, text) << text.toStdString();
        EXPECT_TRUE(inl.runs.isEmpty()) << text.toStdString();
        EXPECT_EQ(MarkdownText::parseInline(text + u"&amp;"_qs).text, text + u"&"_qs)
            << text.toStdString();
    }
}

TEST(MarkdownTextTest, InlineSpansBecomeFormats) {
    const auto inl = MarkdownText::parseInline(
        u"**bold** *em* ~~gone~~ `code` [site](https://example.com/a?b=1) plain"_qs);
    EXPECT_EQ(inl.text, u"bold em gone code site plain"_qs);
    EXPECT_EQ(formatOf(inl, u"bold"_qs)->fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(inl, u"em"_qs)->fontItalic());
    EXPECT_TRUE(formatOf(inl, u"gone"_qs)->fontStrikeOut());
    EXPECT_TRUE(formatOf(inl, u"code"_qs)->fontFixedPitch());
    const auto link = formatOf(inl, u"site"_qs);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isAnchor());
    EXPECT_EQ(link->anchorHref(), u"https://example.com/a?b=1"_qs);
    EXPECT_FALSE(formatOf(inl, u"plain"_qs));

    // Emphasis across a soft line break.
    const auto across = MarkdownText::parseInline(u"**two\nlines**"_qs);
    EXPECT_EQ(across.text, u"two\nlines"_qs);
    EXPECT_EQ(formatOf(across, u"two\nlines"_qs)->fontWeight(), QFont::Bold);
}

TEST(MarkdownTextTest, SameTextIsParsedOnceWhileCached) {
    const QString text = u"cached **once** \u2014 "_qs + QString::number(qint64(std::rand()));
    const MarkdownBlocks first = MarkdownText::cachedBlocks(text);
    EXPECT_EQ(first.get(), MarkdownText::cachedBlocks(text).get());
    EXPECT_EQ(*first, MarkdownText::parseBlocks(text));
    // Texts that differ in one code unit are different entries.
    EXPECT_NE(first.get(), MarkdownText::cachedBlocks(text + u" "_qs).get());
}

// A streamed answer grows by a few words per flush: the cache keeps none of
// its steps, and a text too long for the cache is parsed without being kept.
TEST(MarkdownTextTest, GrowingTextLeavesTheCacheAlone) {
    QString text = u"Start of a long answer "_qs + QString::number(qint64(std::rand()));
    MarkdownText view({text});
    const int texts = MarkdownText::cachedTexts();
    const qint64 characters = MarkdownText::cachedCharacters();
    for (int i = 0; i < 200; ++i) {
        text += i % 20 == 19 ? u"\n\n"_qs : u"and **more** words "_qs;
        view.setFields({text});
    }
    EXPECT_EQ(MarkdownText::cachedTexts(), texts);
    EXPECT_EQ(MarkdownText::cachedCharacters(), characters);
    EXPECT_EQ(view.textSize(), text.size());

    const QString huge(int(MarkdownText::blockCacheCharacters) + 1, u'x');
    EXPECT_EQ(MarkdownText::cachedBlocks(huge)->size(), 1);
    EXPECT_LE(MarkdownText::cachedCharacters(), MarkdownText::blockCacheCharacters);
    EXPECT_EQ(MarkdownText::cachedCharacters(), characters);
}

// Paragraphs that a growing text has finished keep their widgets and their
// place; the blocks parsed piece by piece are those of the whole text.
TEST(MarkdownTextTest, FinishedParagraphsStayAsTheTextGrows) {
    QString text = u"First **paragraph** of the answer"_qs;
    MarkdownText view({text});
    styleForTestEarly(view);
    view.resize(240, 400);
    view.show();
    QApplication::processEvents();
    text += u"\n\nSecond one"_qs;
    view.setFields({text});
    QApplication::processEvents();
    QWidget* first = firstRun(view);
    ASSERT_TRUE(first);
    const QRect placed = first->geometry();
    for (const QString& more :
         {u" grows"_qs, u" and grows\n- an item"_qs, u"\n\n- one\n- two"_qs, u"\n\nlast `code`"_qs,
          u" ends\n"_qs, u"\nafter a break that came in two flushes"_qs}) {
        text += more;
        view.setFields({text});
        QApplication::processEvents();
        EXPECT_EQ(firstRun(view), first);
        EXPECT_EQ(first->geometry(), placed);
    }
    MarkdownText whole({text});
    styleForTestEarly(whole);
    EXPECT_EQ(whole.heightForWidth(240), view.heightForWidth(240));
    EXPECT_EQ(MarkdownText::parseBlocks(text).size(), 5);
}

TEST(MarkdownTextTest, OnlyWebLinksOpen) {
    const QList<std::pair<QString, bool>> cases = {
        {u"https://example.com"_qs, true},
        {u"http://example.com/x"_qs, true},
        {u"HTTPS://example.com"_qs, true},
        {u"file:///etc/passwd"_qs, false},
        {u"kolvane://auth?token=abc"_qs, false},
        {u"javascript:alert(1)"_qs, false},
        {u"mailto:a@b.c"_qs, false},
        {u"relative/path"_qs, false},
        {u"https://kolvane.app@evil.example/x"_qs, false},
        {u"https://a:b@example.com/"_qs, false}};
    for (const auto& [url, opens] : cases)
        EXPECT_EQ(MarkdownText::opensLink(QUrl(url)), opens) << url.toStdString();
}

TEST(MarkdownTextTest, TappingALinkOpensOnlyWebAddresses) {
    RecordingOpener opener;
    MarkdownText view({u"[web](https://example.com) [app](kolvane://auth?token=t)"_qs, &opener});
    view.setFont(PulseFont::regular17());
    view.resize(400, 100);
    view.show();
    QApplication::processEvents();
    auto* run = firstRun(view);
    ASSERT_TRUE(run);
    const QFontMetrics metrics(view.font());
    QTest::mouseClick(run, Qt::LeftButton, {},
                      QPoint(metrics.horizontalAdvance(u"we"_qs), metrics.height() / 2));
    QTest::mouseClick(run, Qt::LeftButton, {},
                      QPoint(metrics.horizontalAdvance(u"web a"_qs), metrics.height() / 2));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(u"https://example.com"_qs)});
}

TEST(MarkdownTextTest, StreamedTextUpdatesBlocksInPlace) {
    MarkdownText view({u"First paragraph"_qs});
    const auto before = view.findChildren<QWidget*>();
    view.setFields({u"First paragraph\n\n- one\n- two"_qs});
    const auto after = view.findChildren<QWidget*>();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(after.first(), before.first()); // the paragraph's widget survives
    // The paragraph's run and one run for each of the list's items.
    EXPECT_EQ(std::count_if(after.cbegin(), after.cend(),
                            [](QWidget* child) { return dynamic_cast<MarkdownTextRun*>(child); }),
              3);
    view.setFields({u""_qs});
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
}

TEST(MarkdownTextTest, Snapshot) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        MarkdownText view(
            {u"Here is your **day so far**, with *one* note and `code`.\n\n"
             u"- Oats with milk, 420 kcal\n- Chicken salad ~~twice~~ once, with a long "
             u"item that wraps under its text and not under the glyph\n- [Open the "
             u"guide](https://example.com)\n\n"
             u"Keep going!"_qs});
        view.setFont(PulseFont::regular17());
        QPalette colours = view.palette();
        colours.setColor(QPalette::WindowText, PulsePalette::color(PulseColor::PulseInk, scheme));
        view.setPalette(colours);
        Snapshot::render(&view, {340, 240}, scheme, u"MarkdownText"_qs);
    }
}

namespace {

// The text runs of a view (the widgets that wrap to a width), by the text
// they give screen readers.
QList<std::pair<QString, QWidget*>> textRuns(const QWidget& view) {
    QList<std::pair<QString, QWidget*>> runs;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (child->sizePolicy().hasHeightForWidth())
            runs.append(
                {QAccessible::queryAccessibleInterface(child)->text(QAccessible::Name), child});
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return runs;
}

void styleForTest(QWidget& view) {
    view.setFont(PulseFont::regular17());
    QPalette colours = view.palette();
    colours.setColor(QPalette::WindowText, PulsePalette::color(PulseColor::PulseInk));
    view.setPalette(colours);
}

} // namespace

// A run laid out at a width reports the size it would have unwrapped, the
// same as one that was never given a width.
TEST(MarkdownTextTest, SizeHintIsTheUnwrappedSizeWhateverTheWidth) {
    const QList<QString> texts = {
        u"Short"_qs,
        u"A long plain sentence about oats, milk and a banana that wraps on narrow rows"_qs,
        u"Mixed **bold words**, *italics*, `monospaced code` and a "
        u"[link to the guide](https://example.com) in one paragraph"_qs,
        u"Two lines\r\nsplit by a soft break, the second one longer than the first"_qs,
        u"Trailing spaces   "_qs,
        u"- an item in a list that is long enough to wrap under its own text"_qs};
    for (const QString& text : texts) {
        for (const int width : {20, 150, 2000}) {
            MarkdownText laidOut({text});
            MarkdownText unwrapped({text});
            styleForTest(laidOut);
            styleForTest(unwrapped);
            const auto runs = textRuns(laidOut);
            const auto references = textRuns(unwrapped);
            ASSERT_EQ(runs.size(), references.size());
            for (qsizetype i = 0; i < runs.size(); ++i) {
                runs[i].second->heightForWidth(width);
                EXPECT_EQ(runs[i].second->sizeHint(), references[i].second->sizeHint())
                    << text.toStdString() << " at " << width;
            }
        }
    }
}

namespace {

// The text built in one go at `width`: styled before its text, as a streamed
// one is (a list's glyph takes its size from the font it was made with).
std::unique_ptr<MarkdownText> builtWhole(const QString& text, int width) {
    auto whole = std::make_unique<MarkdownText>(MarkdownText::Fields{});
    styleForTest(*whole);
    whole->setFields({text});
    whole->resize(width, 600);
    whole->show();
    QApplication::processEvents();
    return whole;
}

// A view shown at `width` that was handed each of `steps` in turn, as a
// streamed answer's flushes hand it theirs.
std::unique_ptr<MarkdownText> streamedThrough(const QList<QString>& steps, int width) {
    auto view = std::make_unique<MarkdownText>(MarkdownText::Fields{steps.first()});
    styleForTest(*view);
    view->resize(width, 600);
    view->show();
    QApplication::processEvents();
    for (const QString& step : steps) {
        view->setFields({step});
        QApplication::processEvents();
    }
    return view;
}

} // namespace

// A streamed answer grows by inserting what is new; what is drawn and the
// sizes asked for are those of the final text built in one go, through
// runs that close, links that complete and breaks split across flushes.
// A finished paragraph or list item keeps no document between the passes
// that draw it (only those drawn last keep theirs, the two drawn last and
// any others that fit in a few thousand characters), and draws, measures,
// reads and opens its links as it did; the text after the last paragraph
// break, which may still grow, keeps its document. A streamed answer's
// paragraphs let theirs go as they finish.
TEST(MarkdownTextTest, FinishedBlocksHoldNoDocumentBetweenTheirDrawings) {
    RecordingOpener opener;
    const QString text = u"[web](https://example.com) and a first paragraph that wraps over "
                         u"more than one line at this width\n\nA **second** one\n\nA third\n\n"
                         u"- an item\n- [another](https://example.com/b)\n\nThe last"_qs;
    MarkdownText view({text, &opener});
    styleForTest(view);
    view.resize(260, 600);
    view.show();
    // The runs holding a document: whether the last is one of them, and how
    // many of the five finished ones are.
    const auto holding = [](const QWidget& text) {
        QStringList names;
        for (const QWidget* child : text.findChildren<QWidget*>())
            if (const auto* run = dynamic_cast<const MarkdownTextRun*>(child);
                run && run->holdsDocument())
                names << run->plainText();
        return names;
    };
    const auto keptByTheLastDrawn = [](const QStringList& finished) {
        return finished.size() <= 2 ||
               finished.join(QString()).size() <= MarkdownTextRun::keptDrawnCharacters;
    };
    const auto expectFinishedLetGo = [&] {
        QStringList finished = holding(view);
        EXPECT_EQ(finished.removeAll(u"The last"_qs), 1);
        EXPECT_TRUE(keptByTheLastDrawn(finished)) << finished.join(u" | ").toStdString();
    };
    const auto settle = [] {
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    };
    settle();
    expectFinishedLetGo();

    const auto whole = builtWhole(text, 260);
    EXPECT_EQ(view.heightForWidth(260), whole->heightForWidth(260));
    EXPECT_EQ(view.grab().toImage(), whole->grab().toImage());
    view.resize(200, 600);
    settle();
    EXPECT_EQ(view.heightForWidth(200), builtWhole(text, 200)->heightForWidth(200));
    expectFinishedLetGo();
    view.resize(260, 600);
    settle();

    auto* first = firstRun(view);
    ASSERT_TRUE(first);
    const QFontMetrics metrics(view.font());
    QTest::mouseClick(first, Qt::LeftButton, {},
                      QPoint(metrics.horizontalAdvance(u"we"_qs), metrics.height() / 2));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(u"https://example.com"_qs)});
    EXPECT_EQ(static_cast<MarkdownTextRun*>(first)->plainText().left(9), u"web and a"_qs);
    settle();
    expectFinishedLetGo();

    MarkdownText streamed({u"One"_qs});
    styleForTest(streamed);
    streamed.resize(260, 600);
    streamed.show();
    QString grown = u"One"_qs;
    for (const QString& more : {u" two\n\nThree"_qs, u" four\n\nFive"_qs, u" six\n\nSeven"_qs,
                                u" eight\n\n- nine"_qs, u"\n- ten"_qs}) {
        grown += more;
        streamed.setFields({grown});
        settle();
    }
    QStringList streamedHolding = holding(streamed);
    EXPECT_EQ(streamedHolding.removeAll(u"nine"_qs) + streamedHolding.removeAll(u"ten"_qs), 2);
    EXPECT_TRUE(keptByTheLastDrawn(streamedHolding)) << streamedHolding.join(u" | ").toStdString();
    EXPECT_EQ(streamed.grab().toImage(), builtWhole(grown, 260)->grab().toImage());
}

// On a display, the drawing a change asks for can come after the timers due
// at once: a paragraph finished in sight keeps its document for it.
TEST(MarkdownTextTest, AParagraphFinishedInSightKeepsItsDocumentUntilItIsDrawn) {
    MarkdownText view({u"A first paragraph, still growing"_qs});
    styleForTest(view);
    view.resize(260, 600);
    view.show();
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    const QString grown = u"A first paragraph, still growing and now done\n\nA second"_qs;
    view.setFields({grown});
    // The drawing held back until the timers have fired.
    QCoreApplication::removePostedEvents(&view, QEvent::UpdateRequest);
    QTest::qWait(20);
    const quint64 builds = MarkdownText::documentBuildCount();
    view.repaint();
    EXPECT_EQ(MarkdownText::documentBuildCount(), builds);
    EXPECT_EQ(view.grab().toImage(), builtWhole(grown, 260)->grab().toImage());
}

// Where a panel with rounded corners lies over the text, the text's region
// to draw is cut into a rectangle per row around each corner: each pixel of
// a line is still drawn once, so what the window holds is what the text and
// the panel draw in one pass.
TEST(MarkdownTextTest, TextBesideARoundedPanelIsDrawnOnce) {
    QWidget host;
    host.resize(300, 320);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += u"Oats with milk and a sliced banana, then **a walk** by the river. "_qs;
    auto* view = new MarkdownText({text}, &host);
    styleForTest(*view);
    view->setGeometry(0, 0, 300, 320);
    auto* panel = new QWidget(&host);
    panel->setAutoFillBackground(true);
    panel->setGeometry(40, 60, 200, 150);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(panel->rect()), 24, 24);
    panel->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The panel moves (a sheet grows to its content): the text it uncovers
    // is drawn again around its corners.
    panel->setGeometry(40, 72, 200, 150);
    QTest::qWait(40);
    const auto* held = dynamic_cast<const QImage*>(host.backingStore()->paintDevice());
    ASSERT_NE(held, nullptr);
    const QImage shown = held->copy(QRect(QPoint(), host.size() * host.devicePixelRatioF()))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, host.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST(MarkdownTextTest, StreamedTextDrawsAsTheWholeText) {
    QList<QList<QString>> streams = {
        {u"Eggs"_qs, u"Eggs and"_qs,
         u"Eggs and toast for breakfast, then a long walk that wraps the line twice over"_qs},
        {u"Try **oat"_qs, u"Try **oats**"_qs, u"Try **oats** with milk"_qs,
         u"Try **oats** with milk and *honey*, then more"_qs},
        {u"See [the guide"_qs, u"See [the guide](https://exa"_qs,
         u"See [the guide](https://example.com) today"_qs},
        {u"Line one\r"_qs, u"Line one\r\nline two"_qs, u"Line one\r\nline two grows"_qs},
        {u"Use `co"_qs, u"Use `code` here"_qs, u"Use `code` here ~~and~~ there"_qs},
        {u"Intro"_qs, u"Intro\n\n- one"_qs, u"Intro\n\n- one\n- two and a longer item"_qs}};
    // A long answer, streamed a few words at a time, whose lines end inside
    // runs, in a link, at a soft break and in a word too long for the width.
    QList<QString> longAnswer;
    const QString words = u"Breakfast was **oats with milk and a sliced banana**, then *a long "
                          u"walk by the river* and [the guide](https://example.com/a-long-path) "
                          u"for lunch.\nAfter that `a_very_long_identifier_that_cannot_wrap` "
                          u"and ~~cake~~ fruit, water, tea and an early night."_qs;
    for (qsizetype end = 6; end < words.size(); end += 9)
        longAnswer << words.left(end);
    longAnswer << words;
    streams.append(longAnswer);
    QList<QString> plainAnswer;
    QString plain;
    for (int i = 0; i < 60; ++i) {
        plain += u"egg%1, "_qs.arg(i);
        if (i % 3 == 0)
            plainAnswer << plain;
    }
    plainAnswer << plain + u"*done*"_qs;
    streams.append(plainAnswer);
    // Long enough at the width for its paragraph to be split into blocks
    // several times, with runs on both sides of each split.
    QList<QString> splitAnswer;
    QString growing;
    for (int i = 0; i < 160; ++i) {
        growing += i % 7 == 3 ? u"**strong %1** "_qs.arg(i) : u"word%1 and more "_qs.arg(i);
        if (i % 5 == 4)
            splitAnswer << growing;
    }
    streams.append(splitAnswer);
    for (const auto& steps : streams) {
        const auto view = streamedThrough(steps, 260);
        MarkdownText& streamed = *view;
        const auto whole = builtWhole(steps.last(), 260);
        // Drawn first: asking for another width builds the text again.
        EXPECT_EQ(streamed.grab().toImage(), whole->grab().toImage()) << steps.last().toStdString();
        const auto runs = textRuns(streamed);
        const auto references = textRuns(*whole);
        ASSERT_EQ(runs.size(), references.size()) << steps.last().toStdString();
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, references[i].first);
            EXPECT_EQ(runs[i].second->sizeHint(), references[i].second->sizeHint())
                << runs[i].first.toStdString();
            EXPECT_EQ(runs[i].second->heightForWidth(120),
                      references[i].second->heightForWidth(120))
                << runs[i].first.toStdString();
        }
        // The window narrows mid-stream and the answer goes on growing.
        const QString more = steps.last() + u" and then a few more words to wrap"_qs;
        streamed.resize(200, 600);
        QApplication::processEvents();
        streamed.setFields({more});
        // A list's nested layouts take a pass of the event loop each.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        EXPECT_EQ(streamed.grab().toImage(), builtWhole(more, 200)->grab().toImage())
            << more.toStdString();
    }
}

// A flush adds a few words to the paragraph that is growing: what it lays
// out again is the new text and the few lines before it, not the
// paragraph, however long the paragraph has grown, and the paragraph draws
// as the whole text does.
TEST(MarkdownTextTest, AGrowingParagraphLaysOutLittleMoreThanItsNewText) {
    const struct {
        const char* name;
        QString piece;
    } cases[] = {{"plain", u"two eggs and toast, "_qs}, {"markdown", u"**oats** with `milk` "_qs}};
    for (const auto& c : cases) {
        QString text;
        while (text.size() < 1000)
            text += c.piece;
        auto view = std::make_unique<MarkdownText>(MarkdownText::Fields{text});
        styleForTest(*view);
        view->resize(260, 600);
        view->show();
        QApplication::processEvents();
        const quint64 before = MarkdownText::laidOutCharacterCount();
        const qsizetype startSize = text.size();
        while (text.size() < 4000) {
            text += c.piece;
            view->setFields({text});
            QApplication::processEvents();
        }
        const double perAdded = double(MarkdownText::laidOutCharacterCount() - before) /
                                double(text.size() - startSize);
        EXPECT_LE(perAdded, 6.0) << c.name << ": " << perAdded;
        EXPECT_EQ(view->grab().toImage(), builtWhole(text, 260)->grab().toImage()) << c.name;
    }
}

// An answer of many blocks, streamed a paragraph and a few words at a time
// with a list whose last item grows far down, is drawn as the whole text is,
// all the way down; and so is a shorter text that replaces it.
TEST(MarkdownTextTest, ALongAnswerDrawsAsTheWholeTextAllTheWayDown) {
    QStringList steps;
    QString text;
    for (int i = 0; i < 90; ++i) {
        text += i % 12 == 5 ? u"- item %1\n- and its neighbour\n\n"_qs.arg(i)
                            : u"Paragraph %1 with a few **words** in it\n\n"_qs.arg(i);
        steps << text;
    }
    text += u"- a last list\n- whose item"_qs;
    steps << text;
    for (int i = 0; i < 6; ++i) {
        text += u" grows and wraps"_qs;
        steps << text;
    }
    const auto drawnWhole = [](MarkdownText& view, const QString& expected) {
        const int height = view.heightForWidth(260);
        view.resize(260, height);
        QApplication::processEvents();
        const auto whole = builtWhole(expected, 260);
        EXPECT_EQ(height, whole->heightForWidth(260));
        whole->resize(260, height);
        QApplication::processEvents();
        EXPECT_EQ(view.grab().toImage(), whole->grab().toImage());
        const auto runs = textRuns(view);
        const auto references = textRuns(*whole);
        ASSERT_EQ(runs.size(), references.size());
        for (qsizetype i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].first, references[i].first);
    };
    const auto view = streamedThrough(steps, 260);
    MarkdownText& streamed = *view;
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    drawnWhole(streamed, text);

    const QString shorter = steps[40].chopped(2) + u" ends here"_qs;
    streamed.setFields({shorter});
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    drawnWhole(streamed, shorter);
}

// A caller that read the text already hands on what it found: a growth is
// taken from it only when it grew from the very text drawn, and any other
// text is drawn whole.
TEST(MarkdownTextTest, ACheckedTextGrowsOnlyFromTheTextDrawn) {
    const QString first = u"First **paragraph**\n\nSecond one"_qs;
    const QString grown = first + u" grows on\n\nthird"_qs;
    const QString other = u"Other **start**\n\nSecond one grows on\n\nthird and more"_qs;
    MarkdownText view({first});
    styleForTest(view);
    view.resize(260, 600);
    view.show();
    QApplication::processEvents();
    const QWidget* firstBlock = firstRun(view);

    view.setFields({grown, nullptr, CheckedText{TextPrint(grown), TextPrint(first)}});
    QApplication::processEvents();
    EXPECT_EQ(firstRun(view), firstBlock);
    EXPECT_EQ(view.grab().toImage(), builtWhole(grown, 260)->grab().toImage());

    // Said to have grown from a text that is not the one drawn.
    view.setFields({other, nullptr, CheckedText{TextPrint(other), TextPrint(first)}});
    QApplication::processEvents();
    EXPECT_EQ(view.grab().toImage(), builtWhole(other, 260)->grab().toImage());
    EXPECT_EQ(view.textSize(), other.size());

    // The same print as drawn: nothing to do; another one without a growth:
    // drawn whole.
    view.setFields({other, nullptr, CheckedText{TextPrint(other), std::nullopt}});
    view.setFields({first, nullptr, CheckedText{TextPrint(first), std::nullopt}});
    QApplication::processEvents();
    EXPECT_EQ(view.grab().toImage(), builtWhole(first, 260)->grab().toImage());
}

// A paragraph that grows a few characters at a time parses as the whole
// paragraph does at every step, whatever spans are left open, closed or
// never closed across the points the growing parse keeps.
TEST(MarkdownTextTest, GrowingParagraphParsesAsTheWhole) {
    const QStringList pieces = {u"word "_qs,
                                u"oats "_qs,
                                u"**"_qs,
                                u"*"_qs,
                                u"_"_qs,
                                u"__"_qs,
                                u"~~"_qs,
                                u"~"_qs,
                                u"`"_qs,
                                u"``"_qs,
                                u"["_qs,
                                u"]"_qs,
                                u"("_qs,
                                u")"_qs,
                                u"<"_qs,
                                u">"_qs,
                                u"!"_qs,
                                u"\\"_qs,
                                u"&amp;"_qs,
                                u"&"_qs,
                                u"\n"_qs,
                                u"\r\n"_qs,
                                u"  "_qs,
                                u"\u00A0"_qs,
                                u"caf\u00E9 "_qs,
                                u"\U0001F600"_qs,
                                u"snake_case "_qs,
                                u"https://x.io "_qs,
                                u"<https://x.io> "_qs,
                                u"[a](https://e.com) "_qs,
                                u"2*3 "_qs,
                                u"a.b "_qs,
                                u"\"q\" "_qs,
                                u"- "_qs,
                                u"# "_qs};
    std::mt19937 random(50);
    int kept = 0;
    for (int stream = 0; stream < 200; ++stream) {
        // Mostly plain words, so that the paragraph grows long enough to be
        // kept in parts, with markup between them.
        QString paragraph = u"Start "_qs;
        MarkdownGrowingInline growing;
        QString previous;
        for (int step = 0; step < 120; ++step) {
            const int steps = 1 + int(random() % 4);
            for (int i = 0; i < steps; ++i)
                paragraph += random() % 3 ? pieces[random() % 2] : pieces[random() % pieces.size()];
            const MarkdownInline whole = MarkdownText::parseInline(paragraph);
            const MarkdownInline grown = growing.parse(paragraph);
            ASSERT_EQ(grown, whole) << "stream " << stream << ": " << paragraph.toStdString()
                                    << " (kept " << growing.settledCharacters() << ")";
        }
        kept += growing.settledCharacters() > 0 ? 1 : 0;
    }
    // Most streams keep a part; those that leave a span open early keep little.
    EXPECT_GT(kept, 100);
}

// A paragraph far longer than what is laid out at once is put in piece by
// piece: it measures and hints its size as the one block it is, and draws
// as the same paragraph streamed into the view a few words at a time.
TEST(MarkdownTextTest, LongParagraphIsOneBlockInPieces) {
    QString text;
    for (int i = 0; text.size() < 20000; ++i)
        text += i % 11 == 5 ? u"a_much_longer_word_%1 "_qs.arg(i) : u"word%1 and more "_qs.arg(i);
    MarkdownText view({text});
    styleForTest(view);
    const auto runs = textRuns(view);
    ASSERT_EQ(runs.size(), 1);
    QWidget* run = runs.first().second;

    QTextDocument reference;
    reference.setDocumentMargin(0);
    reference.setUndoRedoEnabled(false);
    reference.setDefaultFont(view.font());
    QTextCursor(&reference).insertText(text);
    // Unwrapped first: the text was never given a width. The pieces' widths
    // add up to the line's within a pixel (some 200,000 of them).
    EXPECT_NEAR(run->sizeHint().width(), reference.idealWidth(), 1.0);
    EXPECT_EQ(run->sizeHint().height(), int(std::ceil(reference.size().height())));
    const auto drawn = [](QWidget* run, int width, int height) {
        run->setGeometry(0, 0, width, height);
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        run->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    for (const int width : {260, 611}) {
        reference.setTextWidth(width);
        const int height = int(std::ceil(reference.size().height()));
        EXPECT_EQ(run->heightForWidth(width), height) << width;
        // The view places its block at its own width.
        view.resize(width, height);
        const QImage whole = drawn(run, width, height);
        MarkdownText streamed({text.left(300)});
        styleForTest(streamed);
        streamed.resize(width, 600);
        streamed.show();
        QApplication::processEvents();
        for (qsizetype end = 600; end < text.size(); end += 300)
            streamed.setFields({text.left(end)});
        streamed.setFields({text});
        QWidget* streamedRun = textRuns(streamed).first().second;
        EXPECT_EQ(streamedRun->heightForWidth(width), height) << width;
        EXPECT_EQ(whole, drawn(streamedRun, width, height)) << width;
    }
}

// A paragraph wider unwrapped than any layout size (past QLAYOUTSIZE_MAX, a
// long answer in one paragraph) grows in a row of nested layouts as a short
// one does: only appended to, never built again at another width, however
// the layouts above it work out their size hints.
TEST(MarkdownTextTest, VeryLongParagraphGrowsWithoutBeingBuiltAgain) {
    QWidget row;
    auto* rowColumn = new QVBoxLayout(&row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    auto* bubble = new QWidget;
    auto* bubbleRow = new QHBoxLayout(bubble);
    bubbleRow->setContentsMargins(0, 0, 0, 0);
    auto* view = new MarkdownText({});
    styleForTest(*view);
    // A nested layout bounds its size hint to QLAYOUTSIZE_MAX.
    auto* textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 4, 0, 0);
    textColumn->addWidget(view);
    bubbleRow->addLayout(textColumn, 1);
    bubbleRow->addSpacing(32);
    rowColumn->addWidget(bubble);
    row.resize(340, 600);
    row.show();
    const QString sentence = u"Two eggs on toast with spinach, about 350 kcal. "_qs;
    QString paragraph;
    while (paragraph.size() < 100000)
        paragraph += sentence;
    view->setFields({paragraph});
    QApplication::processEvents();
    ASSERT_GT(view->sizeHint().width(), QLAYOUTSIZE_MAX);
    const quint64 builds = MarkdownText::documentBuildCount();
    for (int flush = 0; flush < 4; ++flush) {
        for (int i = 0; i < 10; ++i)
            paragraph += sentence;
        view->setFields({paragraph});
        QApplication::processEvents();
        QApplication::processEvents();
    }
    EXPECT_EQ(MarkdownText::documentBuildCount(), builds);
    EXPECT_EQ(view->heightForWidth(view->width()), view->height());
}

// A long answer in a scrolled column builds widgets (laid-out documents)
// only for the blocks shown and near them: the finished blocks far away
// keep their parse and heights, and are built again when scrolled to. The
// column's height and what screen readers find in view stay those of the
// text built whole.
TEST(MarkdownTextTest, OnlyBlocksNearWhatIsShownKeepTheirWidgets) {
    QString text;
    for (int i = 0; i < 300; ++i)
        text += i % 10 == 7 ? u"- item %1 of a list\n- and a **second** one\n\n"_qs.arg(i)
                            : u"Paragraph %1 with a few **words** and a "
                              u"[link](https://example.com/%1) in it\n\n"_qs.arg(i);
    text += u"The end"_qs;
    QScrollArea area;
    area.resize(300, 300);
    auto* view = new MarkdownText({});
    styleForTest(*view);
    area.setWidget(view);
    area.show();
    view->setFields({text});
    view->resize(260, view->heightForWidth(260));
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    const auto shownTexts = [&] {
        QStringList texts;
        for (const auto& [name, run] : textRuns(*view))
            texts << name;
        return texts.join(u'|');
    };
    EXPECT_LT(view->builtBlockCount(), 100);
    EXPECT_TRUE(shownTexts().contains(u"Paragraph 0 with"_qs));
    EXPECT_FALSE(shownTexts().contains(u"Paragraph 150 with"_qs));

    const auto whole = builtWhole(text, 260);
    EXPECT_EQ(view->heightForWidth(260), whole->heightForWidth(260));
    EXPECT_EQ(view->height(), whole->heightForWidth(260));
    whole->resize(260, view->height());
    QApplication::processEvents();

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_LT(view->builtBlockCount(), 100);
    EXPECT_FALSE(shownTexts().contains(u"Paragraph 0 with"_qs));
    EXPECT_TRUE(shownTexts().contains(u"Paragraph 150 with"_qs));
    // What is drawn in view is what the text built whole draws there.
    const QRect shown = view->visibleRegion().boundingRect();
    EXPECT_EQ(view->grab(shown).toImage(), whole->grab(shown).toImage());

    // A new width measures every block again, and the far ones go again.
    area.resize(240, 300);
    view->resize(200, view->heightForWidth(200));
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_EQ(view->height(), builtWhole(text, 200)->heightForWidth(200));
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_LT(view->builtBlockCount(), 100);
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_TRUE(shownTexts().contains(u"Paragraph 299 with"_qs));
    EXPECT_FALSE(shownTexts().contains(u"Paragraph 150 with"_qs));
}

namespace {

// A long text shown at 260 px in a small scroll area, where it has let go of
// the blocks out of sight.
struct LetGoText {
    QScrollArea area;
    MarkdownText* view = new MarkdownText({});

    explicit LetGoText(const QString& text) {
        area.resize(300, 300);
        styleForTest(*view);
        area.setWidget(view);
        area.show();
        view->resize(260, 300);
        view->setFields({text});
        view->resize(260, view->heightForWidth(260));
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }
};

// Expects `heights` at `widths` to be what the same text gives while it
// keeps every block's widget; that text's size hint width.
int expectTheHeightsOfTheWholeText(const QString& text, const QList<int>& widths,
                                   const QList<int>& heights) {
    MarkdownText whole({});
    styleForTest(whole);
    whole.resize(260, 600);
    whole.setFields({text});
    for (qsizetype i = 0; i < widths.size(); ++i)
        EXPECT_EQ(heights[i], whole.heightForWidth(widths[i])) << "at " << widths[i];
    return whole.sizeHint().width();
}

} // namespace

// A layout that asks a long answer for its height or size hint at a width
// it was not placed at gets what the blocks' own widgets give there (those
// of a hidden text, which keeps them all), and no block let go is built
// again for it: they are measured from their parse, one at a time. Among
// them a paragraph long enough to be laid out in pieces and one with a word
// wider than the column.
TEST(MarkdownTextTest, AHeightAtANewWidthBuildsNoBlockItLetGo) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text += i % 10 == 7 ? u"- item %1 of a list\n- and a **second** one\n\n"_qs.arg(i)
                            : u"Paragraph %1 with a few **words** and a "
                              u"[link](https://example.com/%1) in it\n\n"_qs.arg(i);
    text += u"A long paragraph of _many_ words. "_qs.repeated(150) + u"\n\n"_qs;
    text += u"Unbroken: "_qs + u"x"_qs.repeated(90) + u" and more\n\n"_qs;
    for (int i = 0; i < 30; ++i)
        text += u"Paragraph %1 after them\n\n"_qs.arg(i);
    text += u"The end"_qs;
    LetGoText shown(text);
    MarkdownText* view = shown.view;
    ASSERT_LT(view->builtBlockCount(), 100);

    const qsizetype built = view->builtBlockCount();
    const QList<int> widths = {200, 259, 333, 700, 3000, 40};
    QList<int> heights;
    for (const int width : widths)
        heights << view->heightForWidth(width);
    const QSize hint = view->sizeHint();
    EXPECT_EQ(view->builtBlockCount(), built);

    EXPECT_EQ(hint.width(), expectTheHeightsOfTheWholeText(text, widths, heights));
}

// A layout asks the text for its height at the width of its own size hint
// on every pass (in the answer's bubble: the widest block unwrapped, or a
// wider row beside it, as the actions that come under a finished answer),
// widths the text is never shown at. Once the text has let most of its
// blocks go, such a width measures none of them again and builds none, and
// the height there is what the blocks' own widgets give.
TEST(MarkdownTextTest, AHeightAtItsHintsWidthOrWiderMeasuresNoBlockItLetGo) {
    QString text;
    for (int i = 0; i < 300; ++i)
        text +=
            i % 4 == 3
                ? u"- **Oats** with *berries*, %1 kcal\n- `Coffee`, ~~sugar~~ none\n\n"_qs.arg(i)
                : u"**Two eggs** on _toast_ with `spinach`, about "
                  u"[350 kcal](https://example.com/%1).\n- not a list\n\n"_qs.arg(i);
    LetGoText shown(text);
    MarkdownText* view = shown.view;
    ASSERT_LT(view->builtBlockCount(), 100);
    const qsizetype built = view->builtBlockCount();
    const quint64 measured = MarkdownText::keptMeasureCount();
    const int hintWidth = view->sizeHint().width();
    ASSERT_GT(hintWidth, 260);
    const QList<int> widths = {hintWidth, hintWidth + 1, hintWidth + 90, 900, 4000};
    QList<int> heights;
    for (const int width : widths)
        heights << view->heightForWidth(width);
    EXPECT_EQ(MarkdownText::keptMeasureCount(), measured);
    EXPECT_EQ(view->builtBlockCount(), built);

    expectTheHeightsOfTheWholeText(text, widths, heights);
}

namespace {

// The names of the text runs drawn inside `shown`, a rectangle of `view`.
QStringList runsIn(const QWidget& view, const QRect& shown) {
    QStringList names;
    for (const auto& [name, run] : textRuns(view))
        if (run->isVisible() && QRect(run->mapTo(&view, QPoint()), run->size()).intersects(shown))
            names << name;
    return names;
}

} // namespace

// A jump of the scroll bar (a page down, to the end, a drag to the middle)
// draws the paragraphs it brings into view in the very frame that shows
// them: a grab of the viewport at once shows what it shows once everything
// has settled. Whether the scroll area moves the text itself or a row that
// holds it.
TEST(MarkdownTextTest, AJumpDrawsTheParagraphsItBringsIntoViewAtOnce) {
    QString text;
    for (int i = 0; i < 400; ++i)
        text += i % 10 == 7 ? u"- item %1 of a list\n- and a **second** one\n\n"_qs.arg(i)
                            : u"Paragraph %1 with a few **words** and a "
                              u"[link](https://example.com/%1) in it\n\n"_qs.arg(i);
    text += u"The end"_qs;
    for (const bool inARow : {false, true}) {
        SCOPED_TRACE(inARow ? "in a row" : "the text itself");
        QScrollArea area;
        area.resize(300, 500);
        auto* view = new MarkdownText({});
        styleForTest(*view);
        view->setFields({text});
        if (inARow) {
            auto* row = new QWidget;
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(0, 10, 0, 10);
            column->addWidget(view);
            area.setWidget(row);
            area.setWidgetResizable(true);
        } else {
            view->resize(260, view->heightForWidth(260));
            area.setWidget(view);
        }
        area.show();
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        ASSERT_LT(view->builtBlockCount(), 100);

        QScrollBar* bar = area.verticalScrollBar();
        const auto drag = [bar](int to) {
            bar->setSliderDown(true);
            bar->setSliderPosition(to);
            bar->setSliderDown(false);
        };
        const QList<std::pair<const char*, std::function<void()>>> jumps = {
            {"a page down", [bar] { bar->setValue(bar->value() + bar->pageStep()); }},
            {"another page down", [bar] { bar->setValue(bar->value() + bar->pageStep()); }},
            {"to the end", [bar] { bar->setValue(bar->maximum()); }},
            {"a drag to the middle", [bar, drag] { drag(bar->maximum() / 2); }},
            {"a page up", [bar] { bar->setValue(bar->value() - bar->pageStep()); }},
            {"to the top", [bar] { bar->setValue(0); }},
        };
        for (const auto& [name, jump] : jumps) {
            SCOPED_TRACE(name);
            jump();
            const QRect shown = view->visibleRegion().boundingRect();
            const QStringList runsAtOnce = runsIn(*view, shown);
            const QImage atOnce = area.viewport()->grab().toImage();
            for (int pass = 0; pass < 3; ++pass)
                QApplication::processEvents();
            ASSERT_EQ(view->visibleRegion().boundingRect(), shown);
            EXPECT_FALSE(runsAtOnce.isEmpty());
            EXPECT_EQ(runsAtOnce, runsIn(*view, shown));
            EXPECT_TRUE(atOnce == area.viewport()->grab().toImage());
            EXPECT_LT(view->builtBlockCount(), 100);
        }
    }
}

// A streamed answer of short paragraphs with bold, italics, code, links,
// strike-through and "- " lines, followed at its foot under a translucent
// edge (a fade drawn over the top of the view, which draws what lies under
// it again on every scroll): each flush builds a document only for each
// paragraph it starts. The growing paragraph takes its new text in, and
// the paragraphs drawn again under the edge draw from the documents they
// kept. Paragraphs that start once the stream is under way take up the
// runs of those scrolled far away rather than making runs of their own,
// and what is drawn is what the text built whole draws.
TEST(MarkdownTextTest, AStreamedAnswerBuildsADocumentOnlyForEachParagraphItStarts) {
    const QStringList deltas = {u"**Two eggs** on _toast_ with `spinach`, "_qs,
                                u"about [350 kcal](https://example.com/eggs). "_qs,
                                u"\n- **Oats** with *berries*, 300 kcal"_qs,
                                u"\n- `Coffee`, ~~sugar~~ none, 5 kcal\n"_qs,
                                u"Then ***lunch***: rice and beans, "_qs,
                                u"about 600 kcal in all.\n\n"_qs};
    QScrollArea area;
    area.resize(300, 600);
    auto* view = new MarkdownText({});
    styleForTest(*view);
    area.setWidget(view);
    // The edge: drawn over the text, half see-through.
    class Edge : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), QColor(255, 255, 255, 128));
        }
    };
    auto* edge = new Edge(area.viewport());
    edge->setGeometry(0, 0, 300, 40);
    area.show();
    QString text;
    int next = 0;
    int newRuns = 0;
    int startedParagraphs = 0;
    const char* const seen = "seenBefore";
    // (Runs have no meta-object of their own: found among the widgets.)
    const auto runs = [&] {
        QList<MarkdownTextRun*> found;
        for (QWidget* child : view->findChildren<QWidget*>())
            if (auto* run = dynamic_cast<MarkdownTextRun*>(child))
                found << run;
        return found;
    };
    for (int flush = 0; flush < 40; ++flush) {
        const qsizetype blocksBefore = MarkdownText::parseBlocks(text).size();
        for (int i = 0; i < 20; ++i)
            text += deltas[next++ % deltas.size()];
        const quint64 builds = MarkdownText::documentBuildCount();
        view->setFields({text});
        view->resize(260, view->heightForWidth(260));
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        edge->raise();
        edge->update();
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        if (flush < 10) {
            for (MarkdownTextRun* run : runs())
                run->setProperty(seen, true);
            continue;
        }
        const qsizetype started = MarkdownText::parseBlocks(text).size() - blocksBefore;
        EXPECT_EQ(MarkdownText::documentBuildCount() - builds, quint64(started))
            << "flush " << flush;
        for (MarkdownTextRun* run : runs()) {
            if (!run->property(seen).toBool())
                ++newRuns;
            run->setProperty(seen, true);
        }
        startedParagraphs += int(started);
    }
    // A page of blocks ends now and then, and the first paragraphs on a new
    // page have no run there to take up.
    EXPECT_GT(startedParagraphs, 90);
    EXPECT_LT(newRuns, startedParagraphs / 2);
    // The paragraphs far from view still let their documents go.
    qsizetype holding = 0;
    for (const MarkdownTextRun* run : runs())
        holding += run->holdsDocument() ? run->plainText().size() : 0;
    EXPECT_LT(holding, MarkdownTextRun::keptDrawnCharacters + 2000);
    EXPECT_GT(text.size(), 20 * holding);
    // The runs kept empty for paragraphs to come give screen readers nothing.
    qsizetype spare = 0;
    for (MarkdownTextRun* run : runs()) {
        if (!run->plainText().isEmpty())
            continue;
        ++spare;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(run)->state().invisible);
    }
    EXPECT_GT(spare, 0);
    const QRect shown = view->visibleRegion().boundingRect();
    const auto whole = builtWhole(text, 260);
    whole->resize(260, view->height());
    QApplication::processEvents();
    EXPECT_EQ(view->grab(shown).toImage(), whole->grab(shown).toImage());
}
