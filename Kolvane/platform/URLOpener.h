#pragma once

#include <QUrl>

// Opens a web address in the user's browser. The shared opener hands the
// address to the desktop; tests install one that records instead.
class URLOpener {
public:
    virtual ~URLOpener() = default;

    // The opener every caller uses: the one installed with setShared, or the
    // desktop's.
    static URLOpener& shared();
    // Installs `opener` as the shared one; nullptr brings the desktop's back.
    // The caller keeps ownership. GUI thread only.
    static void setShared(URLOpener* opener);

    // Gives false when nothing could open the address.
    virtual bool open(const QUrl& url);
};
