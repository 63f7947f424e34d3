#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The one kind of link the app acts on: the email magic link that completes a
// sign-in, as "kolvane://magic-link?token=T" or as
// "https://<web origin host>/magic-link?token=T". Scheme, host and path are
// compared exactly as QUrl holds them (it lowercases scheme and host, which
// are case-insensitive in URLs); the query item name is compared exactly.
class IncomingLink {
public:
    IncomingLink() = delete;

    // The token of a magic link, or none when `url` is not one: another
    // scheme (plain http included), another host or path, no "token" item,
    // or a first "token" item that is empty or has no value.
    static std::optional<QString> magicLinkToken(const QUrl& url, const QUrl& webOrigin);

    // The value of the first query item named exactly `name`, percent-decoded;
    // an item without "=" gives an empty text.
    static std::optional<QString> queryItemValue(const QUrl& url, const QString& name);
};
