/*
 * Tests a web sign-in session that opens a page through an injected opener and then waits for a
 * callback link. Starting makes the session pending; a link with the expected scheme, a cancel or
 * a failure to open the page ends that, and the awaited task then yields the outcome. Only one
 * attempt can be pending at a time.
 */
#include "platform/WebAuthenticationSession.h"

#include "platform/URLOpener.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace {

// Opens no browser: it notes each address and returns whatever opens is set to, so a test can also
// play a failed start.
struct RecordingOpener : URLOpener {
    bool opens = true;
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened << url;
        return opens;
    }
};

using Kind = WebAuthenticationSession::Result::Kind;

} // namespace

TEST(WebAuthenticationSessionTest, ACallbackCountsOnlyWhilePendingAndOnlyOnce) {
    RecordingOpener opener;
    WebAuthenticationSession session(&opener);
    // Nothing pending: a link from anywhere is refused.
    EXPECT_FALSE(
        session.deliverCallback(QUrl(QStringLiteral("kolvane://google?status=connected"))));

    // The page is opened by start() itself, before the task is awaited, so the checks that follow
    // can run while the attempt is still waiting.
    QCoro::Task<WebAuthenticationSession::Result> attempt = session.start(
        QUrl(QStringLiteral("https://consent.example/page")), QStringLiteral("kolvane"));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(session.isPending());
    // Another scheme is not this attempt's callback.
    EXPECT_FALSE(session.deliverCallback(QUrl(QStringLiteral("https://google?status=connected"))));
    EXPECT_TRUE(session.deliverCallback(QUrl(QStringLiteral("kolvane://google?status=connected"))));
    // The first link has already settled the attempt, even though its result has not been fetched
    // yet; this one must not replace it.
    EXPECT_FALSE(session.deliverCallback(QUrl(QStringLiteral("kolvane://google?status=error"))));
    const auto result = await(std::move(attempt));
    EXPECT_EQ(result.kind, Kind::callback);
    EXPECT_EQ(result.url, QUrl(QStringLiteral("kolvane://google?status=connected")));
    EXPECT_FALSE(session.isPending());
}

TEST(WebAuthenticationSessionTest, CancelStartFailureAndASecondAttempt) {
    RecordingOpener opener;
    WebAuthenticationSession session(&opener);
    // Kept without awaiting, since nothing has ended this attempt yet and the wait would not
    // finish.
    QCoro::Task<WebAuthenticationSession::Result> first =
        session.start(QUrl(QStringLiteral("https://consent.example/")), QStringLiteral("kolvane"));
    // A second attempt while one waits opens nothing.
    const auto busy = await(session.start(QUrl(QStringLiteral("https://consent.example/2")),
                                          QStringLiteral("kolvane")));
    EXPECT_EQ(busy.kind, Kind::busy);
    EXPECT_EQ(opener.opened.size(), 1);
    session.cancel();
    EXPECT_EQ(await(std::move(first)).kind, Kind::canceled);

    opener.opens = false;
    const auto failed = await(
        session.start(QUrl(QStringLiteral("https://consent.example/")), QStringLiteral("kolvane")));
    EXPECT_EQ(failed.kind, Kind::startFailed);
    // A failed start must not leave the session pending, or later attempts would be answered with
    // busy.
    EXPECT_FALSE(session.isPending());
}
