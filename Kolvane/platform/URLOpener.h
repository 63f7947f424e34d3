#pragma once

#include <QUrl>

// Opens a web address in the user's browser. This one hands the address to
// the desktop; tests pass one that records instead.
class URLOpener {
public:
    virtual ~URLOpener() = default;

    // Gives false when nothing could open the address, and for an address
    // with user info, which is never opened (hasUserInfo).
    virtual bool open(const QUrl& url);
};
