#include "platform/InternetDateTime.h"

#include "platform/URLOpener.h"
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

TEST(InternetDateTimeTest, ReadsOnlyFullDateTimesWithAZone) {
    const QDateTime noon(QDate(2026, 3, 7), QTime(12, 5, 0), Qt::UTC);
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {"2026-03-07T12:05:00Z", noon},
        {"2026-03-07T12:05:00.250Z", noon.addMSecs(250)},
        {"2026-03-07T12:05:00.1234567Z", noon.addMSecs(123)},
        {"2026-03-07T14:05:00+02:00", noon},
        {"2026-03-07T07:05:00-05:00", noon},
        // Qt's own reader takes all of these; none names an instant.
        {"2026-03-07", std::nullopt},
        {"2026-03-07T12:05:00", std::nullopt},
        {"2026-03-07 12:05:00Z", std::nullopt},
        {"2026-03-07T12:05Z", std::nullopt},
        {"2026-02-30T12:05:00Z", std::nullopt},
        {"2026-03-07T24:05:00Z", std::nullopt},
        {"2026-03-07T12:05:00+25:00", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseInternetDateTime(QString::fromUtf8(text)), expected) << text;
}

TEST(InternetDateTimeTest, SecureWebAddressIsHttpsOrLoopbackHttp) {
    const std::pair<const char*, bool> cases[] = {
        {"https://docs.example.com/spreadsheets/d/abc", true},
        {"http://127.0.0.1:8787/google/consent?state=x", true},
        {"http://localhost:9000/drive/v3/files", true},
        {"http://[::1]:9000/", true},
        {"http://docs.example.com/", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://10.0.0.2/", false},
        {"ftp://127.0.0.1/", false},
        {"kolvane://google?status=connected", false},
        {"https:///no-host", false},
        {"", false},
        // User info makes one site read as another.
        {"https://kolvane.app@evil.example/x", false},
        {"https://user:pass@docs.example.com/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"http://evil@127.0.0.1:8787/", false},
    };
    for (const auto& [address, secure] : cases)
        EXPECT_EQ(isSecureWebAddress(QUrl(QString::fromUtf8(address))), secure) << address;
    // The desktop opener refuses such an address whoever asks it to.
    EXPECT_FALSE(URLOpener().open(QUrl(QStringLiteral("https://kolvane.app@evil.example/x"))));
}
