#pragma once

#include <QDateTime>
#include <QString>

// Keeps a file that no longer reads beside it, under a dated name
// ("<name>.damaged-<yyyyMMdd-HHmmss>" in UTC, with "-2", "-3", ... when that
// name is taken), owner-only, before the app writes a new one over it: what
// could not be read is not lost and can still be looked at or mended by hand.
// Gives the copy's path, or an empty text when no copy could be made.
QString keepDamagedCopy(const QString& path,
                        const QDateTime& now = QDateTime::currentDateTimeUtc());
