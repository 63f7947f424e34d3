#include "platform/AppPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A copy of the app outside the build tree looks for its plug-ins beside
// itself and where the install puts them, never in the folder it was built
// into; only a binary inside its build tree falls back to that folder.
TEST(AppPluginTest, OnlyABinaryInItsBuildTreeLoadsFromTheBuildTree) {
    QTemporaryDir install(QDir::tempPath() + QStringLiteral("/kolvane-install-XXXXXX"));
    ASSERT_TRUE(install.isValid());
    const QDir root(install.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString built =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));

    // Installed without its plug-in folder: nothing from the build tree.
    EXPECT_EQ(AppPlugin::pluginsDirectoryFor(bin), root.filePath(QStringLiteral("bin/plugins")));
    EXPECT_NE(AppPlugin::pluginsDirectoryFor(bin), built);

    ASSERT_TRUE(root.mkpath(QStringLiteral("lib/kolvane/plugins")));
    EXPECT_EQ(AppPlugin::pluginsDirectoryFor(bin),
              root.filePath(QStringLiteral("lib/kolvane/plugins")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin/plugins")));
    EXPECT_EQ(AppPlugin::pluginsDirectoryFor(bin), root.filePath(QStringLiteral("bin/plugins")));

    // This test runs from the build tree, which has no folder beside it.
    EXPECT_EQ(AppPlugin::defaultPluginsDirectory(), built);
}
