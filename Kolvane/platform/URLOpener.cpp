#include "platform/URLOpener.h"

#include <QDesktopServices>

bool URLOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
