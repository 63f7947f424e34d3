/*
 * Turns an appcast document into its highest release and decides which addresses may be fetched or
 * opened. newestRelease() walks the XML as a stream and lets readItem() advance the same reader
 * past each item; release() then turns the strings it collected into a version that can be
 * compared. An XML error anywhere in the document discards the releases found before it.
 */
#include "AppcastFeed.h"

#include <QHostAddress>
#include <QList>
#include <QXmlStreamReader>

namespace {

struct Item {
    QString shortVersion;
    QString version;
    QString link;
};

// Reads one <item>, the reader standing on its start element.
Item readItem(QXmlStreamReader& xml) {
    Item item;
    // Counts the open elements, the item itself being 1, so that only its direct children are
    // read. The branches that read or skip a child consume its end tag too and leave the count
    // alone; the last branch goes down a level.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (depth == 1 && name == u"enclosure") {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                // Attributes fill only what is still empty, while the elements below overwrite, so
                // an element wins over the enclosure whichever comes first.
                if (attribute.name() == u"shortVersionString" && item.shortVersion.isEmpty())
                    item.shortVersion = attribute.value().toString().trimmed();
                else if (attribute.name() == u"version" && item.version.isEmpty())
                    item.version = attribute.value().toString().trimmed();
            }
            xml.skipCurrentElement();
        } else if (depth == 1 && name == u"shortVersionString") {
            item.shortVersion = xml.readElementText().trimmed();
        } else if (depth == 1 && name == u"version") {
            item.version = xml.readElementText().trimmed();
        } else if (depth == 1 && name == u"link" && xml.namespaceUri().isEmpty()) {
            // A link in a namespace, such as atom:link, is passed over so that it cannot replace
            // the item's own.
            item.link = xml.readElementText().trimmed();
        } else {
            ++depth;
        }
    }
    return item;
}

std::optional<AppcastRelease> release(const Item& item) {
    for (const QString& text : {item.shortVersion, item.version}) {
        if (text.isEmpty())
            continue;
        qsizetype suffix = 0;
        const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
        // The whole text must be a version: "2.1b3" parses as 2.1 but stops at character 3 of 5,
        // so the next candidate is tried.
        if (version.isNull() || suffix != text.size())
            continue;
        return AppcastRelease{version, text, QUrl(item.link, QUrl::StrictMode)};
    }
    return std::nullopt;
}

} // namespace

std::optional<AppcastRelease> AppcastFeed::newestRelease(const QByteArray& document,
                                                         QString* error) {
    QXmlStreamReader xml(document);
    std::optional<AppcastRelease> newest;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"item")
            continue;
        const std::optional<AppcastRelease> found = release(readItem(xml));
        // Versions compare by number, so 1.10 beats 1.9; on a tie the item listed first stays.
        if (found && (!newest || found->version > newest->version))
            newest = found;
    }
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return std::nullopt;
    }
    if (!newest && error)
        *error = QStringLiteral("the feed lists no release with a version");
    return newest;
}

bool AppcastFeed::isSafeDownloadPage(const QUrl& page) {
    // User info makes an address read as one site while it opens another
    // ("https://kolvane.app@elsewhere.example/").
    return page.isValid() && page.scheme() == u"https" && !page.host().isEmpty() &&
           page.userInfo().isEmpty() && !page.authority().contains(u'@');
}

bool AppcastFeed::isAllowedFeed(const QUrl& feed) {
    if (!feed.isValid() || feed.host().isEmpty() || !feed.userInfo().isEmpty() ||
        feed.authority().contains(u'@'))
        return false;
    if (feed.scheme() == u"https")
        return true;
    if (feed.scheme() != u"http")
        return false;
    const QString host = feed.host();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}
