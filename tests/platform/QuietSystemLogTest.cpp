/*
 * Checks which log lines are kept out of the output and which stay. One test passes message type,
 * category and text to a predicate that picks out system library noise; the other installs the
 * filter rules in Qt and asks real category objects which levels are still enabled. The two work
 * on different lines: the predicate judges uncategorised text, the rules judge category names.
 */
#include "platform/QuietSystemLog.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

TEST(QuietSystemLogTest, OnlyTheSystemLibrariesComplaintsAboutAbsentHardwareAreHeld) {
    struct Case {
        QtMsgType type;
        const char* category;
        const char* message;
        // The answer expected from isSystemNoise; true means the line is to be kept out of the
        // log.
        bool held;
    };
    const Case cases[] = {
        {QtWarningMsg, "default", "PulseAudioService: pa_context_connect() failed", true},
        {QtWarningMsg, "default",
         "Cannot find a compatible running Bluez. Please check the Bluez installation.", true},
        {QtWarningMsg, nullptr, "Cannot find Bluez 5 adapter for device search", true},
        // The app's own uncategorised warnings and anything with a category
        // are the filter rules' business, not the words'.
        {QtWarningMsg, "default", "A message image could not be fetched: timeout", false},
        {QtWarningMsg, "com.kolvane.app.Scale", "PulseAudioService: not ours", false},
        // An error is always shown.
        {QtCriticalMsg, "default", "PulseAudioService: pa_context_connect() failed", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuietSystemLog::isSystemNoise(c.type, c.category, QString::fromUtf8(c.message)),
                  c.held)
            << c.message;
}

TEST(QuietSystemLogTest, TheRulesHideHardwareAndAnalyticsLinesButNotTheAppsWarnings) {
    // Filter rules are state of the whole process and outlive the category objects below, so the
    // test replaces them again at its end.
    QLoggingCategory::setFilterRules(QuietSystemLog::filterRules());
    const QLoggingCategory bluez("qt.bluetooth.bluez");
    const QLoggingCategory pulse("qt.multimedia.pulseaudio.output");
    const QLoggingCategory analytics("com.kolvane.app.Analytics");
    const QLoggingCategory scales("com.kolvane.app.ScalesStore");
    EXPECT_FALSE(bluez.isWarningEnabled());
    EXPECT_FALSE(pulse.isWarningEnabled());
    EXPECT_FALSE(analytics.isWarningEnabled());
    // Analytics is silenced even at critical level, unlike the scales category below, which loses
    // only info and debug.
    EXPECT_FALSE(analytics.isCriticalEnabled());
    EXPECT_TRUE(scales.isCriticalEnabled());
    EXPECT_TRUE(scales.isWarningEnabled());
    EXPECT_FALSE(scales.isInfoEnabled());
    EXPECT_FALSE(scales.isDebugEnabled());
    QLoggingCategory::setFilterRules(QString());
}
