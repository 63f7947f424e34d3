#include "platform/DamagedFile.h"

#include <QFile>
#include <QFileInfo>

QString keepDamagedCopy(const QString& path, const QDateTime& now) {
    const QString stem = path + QStringLiteral(".damaged-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        if (n > 100)
            return {};
        target = stem + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::copy(path, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}
