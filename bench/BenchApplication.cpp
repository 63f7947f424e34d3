#include "BenchApplication.h"

#include "platform/LargeAllocations.h"
#include "ui/ThinScrollBarStyle.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QString>

#include <algorithm>

void ensureBenchApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "KolvaneBenchmarks";
    static char* argv[] = {name, nullptr};
    // Offscreen unless the run names a platform (xcb under an X server, for
    // the start's window events); the launched programs inherit it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the app's main() does.
    mapLargeAllocationsApart();
    new QApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane"));
    QLoggingCategory::setFilterRules(QStringLiteral("com.kolvane.*=false"));
    // The app draws its own scroll bars; the stock ones cost as much to draw
    // as a streamed flush's text.
    QApplication::setStyle(new ThinScrollBarStyle());
}

void useHomeIn(const QString& folder) {
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_DATA_HOME", (folder + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (folder + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder + "/config").toUtf8());
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}
