#include "platform/DamagedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The first free dated name beside `path`; empty when none is.
QString damagedName(const QString& path, const QDateTime& now) {
    const QString stem = path + QStringLiteral(".damaged-") +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
        if (n > 100)
            return {};
        target = stem + QLatin1Char('-') + QString::number(n);
    }
    return target;
}

} // namespace

QString setDamagedFileAside(const QString& path, const QDateTime& now) {
    const QString target = damagedName(path, now);
    // rename() moves the entry only: whatever the file is, it is not opened.
    if (target.isEmpty() ||
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return {};
    return target;
}

QString keepDamagedCopy(const QString& path, const QDateTime& now) {
    const QString target = damagedName(path, now);
    if (target.isEmpty() || !QFile::copy(path, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}
