#include "platform/DataFolderLock.h"

#include "support/AppDataSandbox.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(DataFolderLockTest, OneAppHoldsTheFolderAndTheNextOneIsToldWhyItCannot) {
    AppDataSandbox sandbox;
    const QString folder = sandbox.path(QStringLiteral("data/app"));
    std::optional<DataFolderLock> first(std::in_place, folder);
    EXPECT_FALSE(first->refused());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    LogCapture logs;
    const DataFolderLock second(folder);
    EXPECT_TRUE(second.refused());
    EXPECT_TRUE(second.refusal().startsWith(
        QStringLiteral("Kolvane is already running with the data folder ") + folder))
        << second.refusal().toStdString();
    EXPECT_EQ(logs.texts(QStringLiteral("com.kolvane.app.DataFolder")),
              QStringList{second.refusal()});

    // Once the first one quits, the folder is free again.
    first.reset();
    EXPECT_FALSE(DataFolderLock(folder).refused());
}

// A home shared by two machines: this one cannot tell whether the other's
// app still runs, so it never takes the lock over, and says how to free it.
TEST(DataFolderLockTest, ALockOfAnotherMachineIsKeptAndTheRefusalSaysHowToFreeIt) {
    AppDataSandbox sandbox;
    const QString folder = sandbox.path(QStringLiteral("data/app"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lockFile = QDir(folder).filePath(DataFolderLock::lockFileName());
    {
        QFile other(lockFile);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("4242\nKolvane\nanother-machine\n");
        // Written long ago: an app may run for days.
        ASSERT_TRUE(other.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                      QFileDevice::FileModificationTime));
    }
    LogCapture logs;
    const DataFolderLock lock(folder);
    EXPECT_TRUE(lock.refused());
    EXPECT_TRUE(lock.refusal().contains(QStringLiteral("(process 4242 on another-machine)")))
        << lock.refusal().toStdString();
    EXPECT_TRUE(lock.refusal().endsWith(
        QStringLiteral("If it no longer runs on another-machine, remove %1.").arg(lockFile)))
        << lock.refusal().toStdString();
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}

TEST(DataFolderLockTest, AFolderThatCannotBeUsedDoesNotStopTheApp) {
    AppDataSandbox sandbox;
    EXPECT_FALSE(DataFolderLock(QString()).refused());
    QFile blocker(sandbox.path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture logs;
    EXPECT_FALSE(DataFolderLock(sandbox.path(QStringLiteral("blocked/app"))).refused());
}

} // namespace
