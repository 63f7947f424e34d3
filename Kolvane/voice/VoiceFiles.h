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
// Removes what a quit or a crash left behind: the recordings ("*.wav") in
// `recordings` and the staged upload bodies ("upload-*.multipart") in
// `uploads`. Only for the app's start, before any dictation runs, when no
// file there belongs to one. Gives the number of files removed.
int sweepLeftovers(const QString& recordings, const QString& uploads);
// The same over the app's own folders; a folder that cannot be made is
// skipped.
int sweepLeftovers();

} // namespace VoiceFiles
