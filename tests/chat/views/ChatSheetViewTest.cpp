/*
 * Covers the sheet that wraps the chat: the day named in its header, the ways of closing it and
 * its look in both colour schemes. Each sheet gets a model over the fixture's store, a host that
 * links it to the app's state, and a clock. Closing is observed through the app's open flag, which
 * a long enough drag on the header or a call to dismiss() lowers. The static title and drag rules
 * are checked on bare values first, then through a real sheet.
 */
#include "chat/views/ChatSheetView.h"

#include "app/state/AppChatScreenHost.h"
#include "app/state/AppStore.h"
#include "chat/ChatStreamingStoreFixture.h"
#include "day/DayKey.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class ChatSheetViewTest : public ChatStreamingStoreTest {
protected:
    // The sheet's model over the app's flags, naming days by `by`.
    std::unique_ptr<ChatSheetModel> model(const Clock& by) {
        return std::make_unique<ChatSheetModel>(store.get(), &host, by);
    }

    // The host is given the address of app, so app has to be declared first: it is then built
    // before the host and destroyed after it.
    AppStore app{today};
    AppChatScreenHost host{&app, &clock};
};

// Presses on the header, moves by `by` in two steps and releases.
void drag(QWidget* header, QPoint by) {
    const QPoint from(header->width() / 2, header->height() / 2);
    QTest::mousePress(header, Qt::LeftButton, {}, from);
    // A move event names no button of its own but lists the left one as held, which is how a
    // widget tells a drag from hovering. The first step covers half the way, the second all of it.
    QMouseEvent half(QEvent::MouseMove, from + by / 2, header->mapToGlobal(from + by / 2),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(header, &half);
    QMouseEvent full(QEvent::MouseMove, from + by, header->mapToGlobal(from + by), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(header, &full);
    QTest::mouseRelease(header, Qt::LeftButton, {}, from + by);
}

} // namespace

TEST_F(ChatSheetViewTest, TitleNamesTheChatsDayAgainstTheClock) {
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0));
    const auto day = [&](int offset) { return DayKey::offsetDays(offset, noon); };
    EXPECT_EQ(ChatSheetModel::title(day(0), noon), u"Today"_qs);
    EXPECT_EQ(ChatSheetModel::title(day(-1), noon), u"Yesterday"_qs);
    EXPECT_EQ(ChatSheetModel::title(day(1), noon), u"Tomorrow"_qs);
    const QString expected = ChatSheetModel::title(day(-5), noon);
    // Five days back is 5 March. Just the letter case is fixed here: a capital first, then two
    // characters that lower-casing leaves unchanged.
    EXPECT_TRUE(expected.at(0).isUpper());
    EXPECT_EQ(expected.mid(1, 2), expected.mid(1, 2).toLower());

    // The header names the chat's day by the clock it was given.
    ManualClock manual(noon);
    ChatSheetView sheet(model(manual), new QWidget, false);
    auto* label = sheet.header()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    store->selectDate(day(-1));
    EXPECT_EQ(label->text(), u"Yesterday"_qs);
    // One day in milliseconds moves the clock to 11 March. The 10th, which was Today, now reads
    // Yesterday, and the 11th, which was Tomorrow, reads Today. The offsets themselves still count
    // from the fixed noon.
    manual.advance(24 * 60 * 60 * 1000);
    store->selectDate(day(0));
    EXPECT_EQ(label->text(), u"Yesterday"_qs);
    store->selectDate(day(1));
    EXPECT_EQ(label->text(), u"Today"_qs);
}

TEST_F(ChatSheetViewTest, DragOnTheHeaderClosesOnlyPastSixtyPoints) {
    // The limit is strict and looks at the downward part: 60 stays open and 61 closes, 80 up or 90
    // sideways does nothing, and 70 down closes even with 30 across.
    const QList<std::pair<QPointF, bool>> translations = {{{0, 11}, false}, {{0, 60}, false},
                                                          {{0, 61}, true},  {{0, -80}, false},
                                                          {{90, 0}, false}, {{30, 70}, true}};
    for (const auto& [by, closes] : translations)
        EXPECT_EQ(ChatSheetView::dragDismisses(by), closes) << by.x() << "," << by.y();

    auto* content = new QLineEdit;
    ChatSheetView sheet(model(clock), content, false);
    sheet.resize(360, 600);
    sheet.show();
    // Pending layout and show events run first, because drag() takes its starting point from the
    // header's current size.
    QApplication::processEvents();
    for (const auto& [dy, closes] :
         QList<std::pair<int, bool>>{{11, false}, {60, false}, {61, true}}) {
        // Raised again on each pass, so that a closing drag has something to lower and one pass
        // cannot affect the next.
        app.setChatSheetOpen(true);
        drag(sheet.header(), QPoint(0, dy));
        EXPECT_EQ(app.chatSheetOpen(), !closes) << dy;
    }
    // A drag on the content below the header does nothing.
    app.setChatSheetOpen(true);
    drag(content, QPoint(0, 120));
    EXPECT_TRUE(app.chatSheetOpen());
}

TEST_F(ChatSheetViewTest, DismissEndsEditingThenLowersTheFlag) {
    auto* content = new QLineEdit;
    ChatSheetView sheet(model(clock), content, false);
    sheet.show();
    sheet.activateWindow();
    content->setFocus();
    app.setChatSheetOpen(true);
    // The spy is attached after the flag was raised, so the single change it counts is the one
    // made by the first dismiss().
    QSignalSpy changes(&app, &AppStore::chatSheetOpenChanged);
    sheet.dismiss();
    EXPECT_FALSE(content->hasFocus());
    EXPECT_FALSE(app.chatSheetOpen());
    sheet.dismiss(); // already closed: no notification
    EXPECT_EQ(changes.size(), 1);

    // With the last argument true the view has no header, so header() must be checked for null
    // before use.
    ChatSheetView column(model(clock), new QWidget, true);
    EXPECT_EQ(column.header(), nullptr);
    EXPECT_EQ(column.fadeHeight(), 40);
}

TEST_F(ChatSheetViewTest, Snapshot) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(14, 20, 14, 14);
        for (int i = 0; i < 8; ++i) {
            auto* line = new QLabel(u"Message line %1 under the fade"_qs.arg(i), content);
            layout->addWidget(line);
        }
        // Keeps the eight lines packed at the top instead of spread over the sheet's height.
        layout->addStretch();
        ChatSheetView sheet(model(clock), content, false);
        Snapshot::render(&sheet, {360, 320}, scheme, u"ChatSheetView"_qs);
    }
}
