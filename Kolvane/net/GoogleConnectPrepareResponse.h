#pragma once

#include "net/JsonReader.h"

#include <QUrl>

#include <optional>

// The answer of /api/google/prepare: the Google consent page to open.
struct GoogleConnectPrepareResponse {
    QString url;

    // The consent page, only when it is an https address with a host (or
    // http on this machine). The backend's answer decides what the app opens
    // in the browser, so anything else (another scheme, a local file, a custom
    // scheme) is never opened.
    std::optional<QUrl> consentURL() const;

    static GoogleConnectPrepareResponse fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("url"))};
    }
    friend bool operator==(const GoogleConnectPrepareResponse&,
                           const GoogleConnectPrepareResponse&) = default;
};
