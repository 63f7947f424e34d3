#pragma once

#include <QString>

// Makes `path` a folder that only the user can enter (0700), creating what is
// missing on the way. A folder that exists already and is the user's loses any
// rights that others had. Throws FileSystemError.
void makePrivateFolder(const QString& path);
