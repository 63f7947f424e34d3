/*
 * Feeds hand-built xcb events straight into the filter and checks what
 * WindowCoverage::isFullyCovered then answers for each window. One window is watched and a second
 * is not, so a step can show that a report moves the first and leaves the second alone. All steps
 * share one filter and run in order, so an ignored event is expected to leave the answer of the
 * step before it.
 */
#include "platform/X11WindowCoverage.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// The server's report on `window`, as the toolkit hands it to native filters.
bool report(X11WindowCoverage& coverage, WId window, uint8_t state,
            uint8_t type = XCB_VISIBILITY_NOTIFY) {
    xcb_visibility_notify_event_t event{};
    event.response_type = type;
    event.window = xcb_window_t(window);
    event.state = state;
    // The return value tells Qt whether the filter consumed the event.
    return coverage.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
}

} // namespace

TEST(WindowCoverageTest, AWatchedWindowIsCoveredWhileTheServerCallsItFullyObscured) {
    QWindow window;
    QWindow other;
    window.create();
    other.create();
    X11WindowCoverage coverage(nullptr);
    coverage.watch(&window);
    EXPECT_FALSE(WindowCoverage::isFullyCovered(&window));

    struct Step {
        const char* name;
        WId window;
        uint8_t state;
        uint8_t type;
        bool covered;
    };
    // Rows two and three carry an unobscured state, yet the window stays covered: one names
    // another window, the other is no visibility event. The fourth has bit 0x80 set, as X marks
    // events sent with SendEvent; it still counts, and partly obscured is not fully covered.
    const Step steps[] = {
        {"fully obscured", window.winId(), XCB_VISIBILITY_FULLY_OBSCURED, XCB_VISIBILITY_NOTIFY,
         true},
        {"another window's report", other.winId(), XCB_VISIBILITY_UNOBSCURED, XCB_VISIBILITY_NOTIFY,
         true},
        {"another event", window.winId(), XCB_VISIBILITY_UNOBSCURED, XCB_EXPOSE, true},
        {"sent by a client", window.winId(), XCB_VISIBILITY_PARTIALLY_OBSCURED,
         XCB_VISIBILITY_NOTIFY | 0x80, false},
        {"again fully", window.winId(), XCB_VISIBILITY_FULLY_OBSCURED, XCB_VISIBILITY_NOTIFY, true},
        {"unobscured", window.winId(), XCB_VISIBILITY_UNOBSCURED, XCB_VISIBILITY_NOTIFY, false},
    };
    for (const Step& step : steps) {
        // The toolkit and other filters still get every event.
        EXPECT_FALSE(report(coverage, step.window, step.state, step.type)) << step.name;
        EXPECT_EQ(WindowCoverage::isFullyCovered(&window), step.covered) << step.name;
        EXPECT_FALSE(WindowCoverage::isFullyCovered(&other)) << step.name;
    }

    // Hidden, a window covers nothing until the server reports on it again.
    window.show();
    report(coverage, window.winId(), XCB_VISIBILITY_FULLY_OBSCURED);
    ASSERT_TRUE(WindowCoverage::isFullyCovered(&window));
    window.hide();
    EXPECT_FALSE(WindowCoverage::isFullyCovered(&window));
}
