/*
 * Pins down the texts, spoken labels, sizes and clicks of the small pills that a chat shows for
 * tool calls and failures. The wording is checked through the static derive() functions, which
 * turn a pill's input into plain values without creating a widget. Real widgets appear where
 * behaviour depends on them: activation by mouse and keyboard, height for a given width, and a
 * rendered column in both colour schemes.
 */
#include "chat/views/ChatPills.h"

#include "chat/views/StreamErrorPill.h"
#include "support/QtPrinters.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ChatPillsTest, ToolPillTextsAndLabels) {
    struct Case {
        QString tool;
        QString pending;
        QString placeholder;
        QString placeholderLabel;
    };
    // The label keeps the raw tool name even where the visible text is shorter: proposeMealPlan
    // shows as Plan, but its label begins with proposeMealPlan.
    const QString soon = u" result \u2014 rendering coming soon."_qs;
    // Names match exactly. A capital A or a trailing space turns Logging into the general Working,
    // and the placeholder then repeats the name as given. The two texts fall back separately:
    // proposeLanguagePreference has a short placeholder but no pending text of its own. An empty
    // name leaves just the arrow and its space.
    const QList<Case> cases = {
        {u"addMealEntries"_qs, u"Logging\u2026"_qs, u"\u21BB addMealEntries"_qs,
         u"addMealEntries"_qs + soon},
        {u"AddMealEntries"_qs, u"Working\u2026"_qs, u"\u21BB AddMealEntries"_qs,
         u"AddMealEntries"_qs + soon},
        {u"addMealEntries "_qs, u"Working\u2026"_qs, u"\u21BB addMealEntries "_qs,
         u"addMealEntries "_qs + soon},
        {u"proposeMealPlan"_qs, u"Planning\u2026"_qs, u"\u21BB Plan"_qs,
         u"proposeMealPlan"_qs + soon},
        {u"getMealPlan"_qs, u"Loading day\u2026"_qs, u"\u21BB Day"_qs, u"getMealPlan"_qs + soon},
        {u"getTodayTotals"_qs, u"Tallying\u2026"_qs, u"\u21BB Today"_qs,
         u"getTodayTotals"_qs + soon},
        {u"logCheckup"_qs, u"Saving checkup\u2026"_qs, u"\u21BB logCheckup"_qs,
         u"logCheckup"_qs + soon},
        {u"proposeLanguagePreference"_qs, u"Working\u2026"_qs, u"\u21BB Language"_qs,
         u"proposeLanguagePreference"_qs + soon},
        {u""_qs, u"Working\u2026"_qs, u"\u21BB "_qs, soon},
    };
    for (const auto& c : cases) {
        const auto pending = ToolPendingPill::derive({c.tool});
        EXPECT_EQ(pending.text, c.pending) << c.tool.toStdString();
        // The label does not follow the tool: it stays the same while the visible text says
        // Planning or Loading day.
        EXPECT_EQ(pending.accessibleName, u"Kolvane is logging your meal\u2026"_qs);
        const auto placeholder = ToolPlaceholderPill::derive({c.tool});
        EXPECT_EQ(placeholder.text, c.placeholder) << c.tool.toStdString();
        EXPECT_EQ(placeholder.accessibleName, c.placeholderLabel) << c.tool.toStdString();
    }
    const auto error = ToolErrorPill::derive({u""_qs});
    // An empty message still keeps the prefix with its trailing space, whereas a refusal's label
    // below is its text with nothing added.
    EXPECT_EQ(error.accessibleName, u"Tool call failed: "_qs);
    EXPECT_EQ(error.fixedHeight, 28);
    EXPECT_EQ(ToolRefusalPill::derive({u"No."_qs}).accessibleName, u"No."_qs);
}

TEST(ChatPillsTest, StreamErrorMessagesByCase) {
    const QString trouble = u"Kolvane is having trouble. Click to retry."_qs;
    // Details never reach the user here: a 500 with a text, a 404 without one, a decoding failure
    // and a protocol error share one sentence. A cancelled stream has an empty message.
    const QList<std::pair<ChatStreamError, QString>> cases = {
        {ChatStreamError::transport(u"timeout"_qs), u"Couldn't reach Kolvane. Click to retry."_qs},
        {ChatStreamError::server(500, u"Internal"_qs), trouble},
        {ChatStreamError::server(404, std::nullopt), trouble},
        {ChatStreamError::decoding(u"bad"_qs), trouble},
        {ChatStreamError::protocolError(u"model failed"_qs), trouble},
        {ChatStreamError::unauthorized(), u"Session expired. Sign in again."_qs},
        {ChatStreamError::canceled(), u""_qs},
    };
    for (const auto& [error, message] : cases) {
        const auto d = StreamErrorPill::derive({error});
        // For a cancelled stream the expected label is therefore the hint alone, with its leading
        // space.
        EXPECT_EQ(d.text, message) << error.description().toStdString();
        // Said once: the message already tells how to retry, or it is told after it.
        EXPECT_EQ(d.accessibleName, message.endsWith(u"Click to retry."_qs)
                                        ? message
                                        : message + u" Click to retry."_qs);
    }
}

TEST(ChatPillsTest, EachActivationRetriesOnceWhateverTheCase) {
    int retries = 0;
    StreamErrorPill pill({ChatStreamError::unauthorized()});
    QObject::connect(&pill, &StreamErrorPill::retryRequested, [&] { ++retries; });
    pill.resize(300, 44);
    pill.show();
    // Two clicks and one press of Space make three signals, so the pill must neither switch itself
    // off after the first nor report one activation twice.
    QTest::mouseClick(&pill, Qt::LeftButton);
    QTest::mouseClick(&pill, Qt::LeftButton);
    QTest::keyClick(&pill, Qt::Key_Space);
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(pill.accessibleName(), u"Session expired. Sign in again. Click to retry."_qs);
}

TEST(ChatPillsTest, RefusalGrowsToHoldItsText) {
    ToolRefusalPill pill(
        {u"I can't add that food: the label lists no serving size. Send a photo of the "
         u"nutrition panel and I will try again."_qs});
    // The text wraps to more lines at 220 than at 2000, so a height that ignored the width would
    // cut it off in a narrow chat.
    EXPECT_GT(pill.heightForWidth(220), pill.heightForWidth(2000));
}

TEST(ChatPillsTest, Snapshot) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setSpacing(10);
        // Left alignment keeps these three at their own width, while the pills added without it
        // are stretched across the column.
        layout->addWidget(new ToolPendingPill({u"addMealEntries"_qs}), 0, Qt::AlignLeft);
        layout->addWidget(new ToolPlaceholderPill({u"proposeMealPlan"_qs}), 0, Qt::AlignLeft);
        layout->addWidget(new ToolErrorPill({u"Couldn't render memory."_qs}), 0, Qt::AlignLeft);
        layout->addWidget(
            new ToolRefusalPill({u"I can't add that food: the label lists no serving size. "
                                 u"Send a photo of the nutrition panel."_qs}));
        layout->addWidget(new StreamErrorPill({ChatStreamError::transport(u"x"_qs)}));
        layout->addWidget(new StreamErrorPill({ChatStreamError::canceled()}));
        // Takes up the spare height, which would otherwise be shared out among the pills.
        layout->addStretch();
        Snapshot::render(&column, {340, 380}, scheme, u"ChatPills"_qs);
    }
}
