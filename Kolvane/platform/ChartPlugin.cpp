/*
 * Makes the shared plug-in holder on the first call, which also fixes its folder; the library
 * itself waits for entry().
 */
#include "platform/ChartPlugin.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcCharts, "com.kolvane.app.Charts")

const QString kName = QStringLiteral("ChartBridge");
} // namespace

OnDemandPlugin<ChartBridging>& ChartPlugin::shared() {
    static OnDemandPlugin<ChartBridging> plugin({kName, QStringLiteral("ChartBridging"), lcCharts},
                                                AppPlugin::defaultPluginsDirectory());
    return plugin;
}
