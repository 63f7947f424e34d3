/*
 * Checks that magicLinkToken returns the decoded first token of an accepted link and nullopt for
 * anything else. One test runs a table of links against a fixed origin, and the other changes the
 * origin to show that the accepted web host comes from that argument.
 */
#include "app/IncomingLink.h"

#include <gtest/gtest.h>

namespace {

TEST(IncomingLinkTest, AcceptsOnlyMagicLinksWithANonEmptyFirstToken) {
    const QUrl origin(QStringLiteral("https://kolvane.app"));
    struct Case {
        const char* url;
        // Since nullopt and an empty QString compare unequal, returning an empty token for a
        // refused link fails the row.
        std::optional<QString> token;
    };
    // The app scheme needs the host magic-link and takes any path, while the web form needs https,
    // the origin's exact host and exactly the path /magic-link. Values are fully percent-decoded,
    // so a%2Bb%20c gives "a+b c".
    const Case cases[] = {
        {"kolvane://magic-link?token=abc", QStringLiteral("abc")},
        {"kolvane://magic-link/any/path?token=abc", QStringLiteral("abc")},
        {"https://kolvane.app/magic-link?token=abc", QStringLiteral("abc")},
        {"https://kolvane.app/magic-link?x=1&token=a%2Bb%20c", QStringLiteral("a+b c")},
        // The first "token" wins, even when it is empty or has no value.
        {"kolvane://magic-link?token=first&token=second", QStringLiteral("first")},
        {"kolvane://magic-link?token&token=x", std::nullopt},
        {"kolvane://magic-link?token=&token=x", std::nullopt},
        {"kolvane://magic-link?Token=abc", std::nullopt},
        {"kolvane://magic-link", std::nullopt},
        {"kolvane://other?token=abc", std::nullopt},
        {"http://kolvane.app/magic-link?token=abc", std::nullopt},
        {"https://evil.example/magic-link?token=abc", std::nullopt},
        {"https://kolvane.app.evil.example/magic-link?token=abc", std::nullopt},
        {"https://kolvane.app/magic-link/?token=abc", std::nullopt},
        {"https://kolvane.app/other?token=abc", std::nullopt},
        {"https://kolvane.app/Magic-Link?token=abc", std::nullopt},
        {"ftp://magic-link?token=abc", std::nullopt},
        {"not a link", std::nullopt},
        // Schemes and hosts are case-insensitive in URLs and QUrl lowercases
        // them, so these count as the app's links.
        {"KOLVANE://Magic-Link?token=abc", QStringLiteral("abc")},
        {"https://KOLVANE.app/magic-link?token=abc", QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        // Names the link in a failure message, as all rows share one assertion.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IncomingLink::magicLinkToken(QUrl(QString::fromUtf8(c.url)), origin), c.token);
    }
}

TEST(IncomingLinkTest, TheWebFormFollowsTheBackendOrigin) {
    // The http scheme and port 8080 differ from the accepted link's https and absent port, so only
    // the host has to match.
    const QUrl local(QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(IncomingLink::magicLinkToken(
                  QUrl(QStringLiteral("https://127.0.0.1/magic-link?token=t")), local),
              QStringLiteral("t"));
    EXPECT_EQ(IncomingLink::magicLinkToken(
                  QUrl(QStringLiteral("https://kolvane.app/magic-link?token=t")), local),
              std::nullopt);
}

} // namespace
