#pragma once

#include "net/JsonReader.h"

// The answer to an image upload: the key under which the backend stored it.
struct ImageUploadResponse {
    QString key;

    static ImageUploadResponse fromJson(const JsonReader& json) {
        return {json.read<QString>(QStringLiteral("key"))};
    }
};
