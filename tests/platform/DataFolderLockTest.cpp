#include "platform/DataFolderLock.h"

#include "support/AppDataSandbox.h"
#include "support/LogCapture.h"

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
