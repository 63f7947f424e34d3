#pragma once

#include <QString>

// Makes `path` a folder that only the user can enter (0700), creating what is
// missing on the way. A folder that exists already and is the user's loses any
// rights that others had. A `path` that is itself a link is left as it is and
// refused (see isLinkLeftAlone). Throws FileSystemError.
void makePrivateFolder(const QString& path);

// Whether `path` is itself a symbolic link (what it points to does not
// matter). The app deletes and sweeps nothing through a link among its data
// files and folders, and writes through none but the settings file's (which
// a user may link elsewhere on purpose; UserDefaults follows such a link only
// to the user's own file): a link there is logged, with `purpose` (what the
// app wanted to do there, "remove images"), and left as it is.
bool isLinkLeftAlone(const QString& path, const QString& purpose);
