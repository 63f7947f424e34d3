#pragma once

#include <QUrl>

// The one rule for web addresses that the app hands to the browser or sends
// a token to: https with a host, or plain http only to this machine (the
// local stand-in backend and tests), and never with user info. Anything else
// is never opened or used.
bool isSecureWebAddress(const QUrl& url);

// Whether the address names user info ("https://name@host/", an "@" in its
// authority even when empty): such an address reads as one site and opens
// another ("https://kolvane.app@elsewhere.example/"), so the app opens none
// that came from outside.
bool hasUserInfo(const QUrl& url);
