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

// Moves a file the app will not read (one far too large to be its own) out of
// the way under the same dated name, without reading or copying it, so that
// the next write does not replace it. Gives the new path, or an empty text
// when it could not be moved.
QString setDamagedFileAside(const QString& path,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());
