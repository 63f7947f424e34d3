/*
 * Checks that a sweep at startup tells a recording still being written from one left behind, even
 * after the claim on the folder has been lost. One instance sweeps and holds its claim, a cleaner
 * removes the lock file or the folder, and the first instance then records on. A second sweep must
 * spare that live file and remove the abandoned one.
 */
#include "voice/VoiceFiles.h"

#include "support/AppDataSandbox.h"
#include "voice/WavWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

void leaveFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'x'));
}

} // namespace

TEST(VoiceFilesTest, AStartKeepsTheRecordingAnotherInstanceWritesAfterACacheCleanerTookItsClaim) {
    struct Cleaner {
        const char* name;
        std::function<bool(const QString& recordings)> clean;
    };
    const std::vector<Cleaner> cleaners{
        {"the lock file removed",
         [](const QString& recordings) {
             return QFile::remove(recordings + QStringLiteral("/owners.lock"));
         }},
        {"the folder removed and made again",
         [](const QString& recordings) {
             return QDir(recordings).removeRecursively() && QDir().mkpath(recordings);
         }},
    };
    for (const Cleaner& cleaner : cleaners) {
        SCOPED_TRACE(cleaner.name);
        AppDataSandbox sandbox;
        const QString recordings = VoiceFiles::recordingsDirectory();
        const QString uploads = sandbox.path(QStringLiteral("uploads"));
        // The running instance's start.
        const VoiceFiles::FolderClaim running = VoiceFiles::sweepLeftovers(recordings, uploads);
        ASSERT_TRUE(running.isHeld());
        ASSERT_TRUE(cleaner.clean(recordings));
        // It records on, into the folder as it is now.
        WavWriter live;
        // Opened after the cleaner has run, since removing the folder would take an earlier file
        // with it.
        const QString livePath = VoiceFiles::newRecordingPath(recordings);
        ASSERT_TRUE(live.open(livePath, 16000));
        const QString leftOver = recordings + QStringLiteral("/A1B2.wav");
        leaveFile(leftOver);

        // A second instance starts and finds no claim on the folder.
        int removed = -1;
        const VoiceFiles::FolderClaim second =
            VoiceFiles::sweepLeftovers(recordings, uploads, &removed);
        EXPECT_TRUE(QFile::exists(livePath));
        EXPECT_FALSE(QFile::exists(leftOver));
        EXPECT_EQ(removed, 1);
        const int16_t samples[4] = {1, 2, 3, 4};
        EXPECT_TRUE(live.write(samples, 4));
        live.close();
        // The writer must still work after the second sweep: a 44-byte WAV header plus 4 samples
        // of 2 bytes gives 52.
        EXPECT_EQ(QFileInfo(livePath).size(), 44 + 8);
    }
}
