/*
 * Quiets the log in two steps: category rules drop lines that carry a known category, and a
 * message handler drops uncategorised ones by how they start. Whatever the handler does not drop
 * goes on to the handler that was installed before it.
 */
#include "platform/QuietSystemLog.h"

#include <QLoggingCategory>
#include <QStringList>

#include <cstring>

namespace {

QtMessageHandler g_previous = nullptr;

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QuietSystemLog::isSystemNoise(type, context.category, message))
        return;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

namespace QuietSystemLog {

QString filterRules() {
    // The Analytics rule names no level, so it silences warnings and critical lines too; the
    // others end in one level and leave the rest alone.
    return QStringList{
        QStringLiteral("com.kolvane.app.*.debug=false"),
        QStringLiteral("com.kolvane.app.*.info=false"),
        QStringLiteral("com.kolvane.app.Analytics=false"),
        QStringLiteral("qt.bluetooth*.warning=false"),
        QStringLiteral("qt.multimedia*.warning=false"),
    }
        .join(QLatin1Char('\n'));
}

bool isSystemNoise(QtMsgType type, const char* category, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
        return false;
    // Qt's Bluetooth and sound-server code write some of their lines
    // without a category, so only their words tell them apart.
    if (category && std::strcmp(category, "default") != 0)
        return false;
    return message.startsWith(QLatin1String("PulseAudioService:")) ||
           message.startsWith(QLatin1String("Cannot find a compatible running Bluez")) ||
           message.startsWith(QLatin1String("Cannot find Bluez 5 adapter"));
}

void install() {
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        return;
    QLoggingCategory::setFilterRules(filterRules());
    // A second call would get filtered() back as the previous handler, which would then call
    // itself without end.
    g_previous = qInstallMessageHandler(filtered);
}

} // namespace QuietSystemLog
