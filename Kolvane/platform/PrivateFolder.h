#pragma once

#include <QString>

// Folders that hold the user's own data (the cache store, chat images, the
// settings file) are created readable by their owner only.
struct PrivateFolder {
    // The app's private data folder (QStandardPaths::AppDataLocation); empty
    // when the platform gives none.
    static QString appData();

    // Makes `path` a folder that only its owner can enter: every missing
    // component is created 0700 from the start, and `path` itself is set to
    // 0700 when it already existed. Gives false, with the reason in `error`,
    // when the folder cannot be made or is not a folder.
    static bool ensure(const QString& path, QString* error = nullptr);
};
