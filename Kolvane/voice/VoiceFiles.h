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

// A process's hold on the recordings and upload folders, for as long as it
// may record or upload: while another live process holds one, what is in
// those folders may be its own. The hold is a lock of the kernel's on a file
// in `recordings`, so a process that quit or crashed holds none.
class FolderClaim {
public:
    FolderClaim() = default;
    FolderClaim(FolderClaim&& other) noexcept;
    FolderClaim& operator=(FolderClaim&& other) noexcept;
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;
    ~FolderClaim();

    // Takes over an open file that holds the lock.
    explicit FolderClaim(int fd)
        : m_fd(fd) {}

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Removes what a quit or a crash left behind: the recordings ("*.wav") in
// `recordings` and the staged upload bodies ("upload-*.multipart") in
// `uploads`, unless another live process holds a claim on them (then
// nothing goes). A recording that a process is writing stays all the same,
// even when a cache cleaner took the claim's lock file or the folder with it
// (the file itself is locked while it is written). For the app's start,
// before any dictation runs. Gives this process's claim, to keep while it
// may record, and in `removed` the number of files removed.
FolderClaim sweepLeftovers(const QString& recordings, const QString& uploads,
                           int* removed = nullptr);
// The same over the app's own folders; a folder that cannot be made is
// skipped.
FolderClaim sweepLeftovers();

} // namespace VoiceFiles
