#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}
} // namespace

QString PrivateFolder::appData() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool PrivateFolder::ensure(const QString& path, QString* error) {
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        setError(error, QStringLiteral("no absolute folder path (\"%1\")").arg(path));
        return false;
    }
    const QString clean = QDir::cleanPath(path);

    // Walk up to the first component that exists, then create the rest one by
    // one with owner-only rights, so that no folder is ever open to others.
    QStringList missing;
    QString existing = clean;
    while (!QFileInfo::exists(existing)) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, kOwnerOnly) && !QFileInfo(folder).isDir()) {
            setError(error, QStringLiteral("cannot create folder \"%1\"").arg(folder));
            return false;
        }
    }

    const QFileInfo info(clean);
    if (!info.isDir()) {
        setError(error, QStringLiteral("\"%1\" is not a folder").arg(clean));
        return false;
    }
    constexpr QFile::Permissions kModeBits = kOwnerOnly | QFile::ReadGroup | QFile::WriteGroup |
                                             QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther;
    if ((info.permissions() & kModeBits) != kOwnerOnly &&
        !QFile::setPermissions(clean, kOwnerOnly)) {
        setError(error, QStringLiteral("cannot restrict folder \"%1\" to its owner").arg(clean));
        return false;
    }
    return true;
}
