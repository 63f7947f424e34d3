#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

// One published release in an appcast feed (an RSS document with one item
// per release).
struct AppcastRelease {
    QVersionNumber version;
    QString versionText; // as the feed spells it
    QUrl page;           // the item's <link>: the release's download page
};

namespace AppcastFeed {

// The newest release of the feed: the item with the highest version. An
// item's version is its short version string when it has one, else its
// version, read from the item's own elements or its enclosure's attributes,
// whatever their namespace prefix. Items without a readable version are
// skipped. Nothing when the document is not well-formed XML (`error` then
// says why) or has no release.
std::optional<AppcastRelease> newestRelease(const QByteArray& document, QString* error = nullptr);

// True for an address the app may open as a download page: https with a host.
bool isSafeDownloadPage(const QUrl& page);

// True for a feed address the updater may read: https, or http on this
// machine's loopback (a local test server).
bool isAllowedFeed(const QUrl& feed);

} // namespace AppcastFeed
