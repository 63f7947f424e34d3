#include "platform/URLOpener.h"

#include <QDesktopServices>

namespace {

URLOpener*& installed() {
    static URLOpener* opener = nullptr;
    return opener;
}

} // namespace

URLOpener& URLOpener::shared() {
    static URLOpener desktop;
    URLOpener* opener = installed();
    return opener ? *opener : desktop;
}

void URLOpener::setShared(URLOpener* opener) {
    installed() = opener;
}

bool URLOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
