#include "platform/URLOpener.h"

#include "platform/WebAddress.h"

#include <QDesktopServices>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcURLOpener, "com.kolvane.app.URLOpener")

bool URLOpener::open(const QUrl& url) {
    // The last gate before the desktop: whatever the caller checked, an
    // address with user info is never opened.
    if (hasUserInfo(url)) {
        qCWarning(lcURLOpener, "refused to open an address with user info");
        return false;
    }
    return QDesktopServices::openUrl(url);
}
