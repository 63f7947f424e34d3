#include <QApplication>

#include <gtest/gtest.h>

// Every test binary gets a QApplication (offscreen under ctest), so that
// network, timers and widgets all have their event loop.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kolvane"));
    QCoreApplication::setApplicationName(QStringLiteral("KolvaneTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
