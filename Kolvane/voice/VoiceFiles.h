#pragma once

#include <QString>
#include <QUrl>

// Where recordings are kept: a folder of the app's own cache that only its
// owner can open (never the shared temporary folder).
namespace VoiceFiles {

// The folder, created owner-only when missing. Throws FileSystemError.
QString recordingsDirectory();
// A fresh path in `folder`: an upper-case UUID and ".wav".
QString newRecordingPath(const QString& folder);
// Removes the file; a failure is ignored.
void remove(const QUrl& url);

} // namespace VoiceFiles
