#pragma once

#include <QUrl>

// The one rule for web addresses that the app hands to the browser or sends
// a token to: https with a host, or plain http only to this machine (the
// local stand-in backend and tests). Anything else is never opened or used.
bool isSecureWebAddress(const QUrl& url);
