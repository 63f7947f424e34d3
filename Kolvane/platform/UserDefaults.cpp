#include "platform/UserDefaults.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"

#include <QCborStreamReader>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcUserDefaults, "com.kolvane.app.UserDefaults")

namespace {
QCborValue stored(const QCborMap& values, const QString& key) {
    const auto it = values.constFind(key);
    return it == values.constEnd() ? QCborValue(QCborValue::Undefined) : it.value();
}
} // namespace

UserDefaults::UserDefaults(QString filePath)
    : m_filePath(std::move(filePath)) {
    load();
}

QString UserDefaults::standardFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("UserDefaults.cbor"));
}

void UserDefaults::load() {
    if (m_filePath.isEmpty()) {
        qCWarning(lcUserDefaults) << "no settings file location; settings are kept in memory only";
        return;
    }
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUserDefaults).noquote()
            << "cannot read settings file:" << file.errorString() << "- starting empty";
        return;
    }
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(file.readAll(), &error);
    if (error.error != QCborError::NoError || !root.isMap()) {
        qCWarning(lcUserDefaults).noquote()
            << "settings file is damaged:"
            << (error.error != QCborError::NoError ? error.errorString()
                                                   : QStringLiteral("not a map"))
            << "- starting empty";
        return;
    }
    // Only text keys name settings; anything else in the file is dropped.
    const QCborMap map = root.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key().isString())
            m_values.insert(it.key().toString(), it.value());
    }
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QStringList UserDefaults::keys() const {
    QMutexLocker lock(&m_mutex);
    QStringList result;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        result.append(it.key().toString());
    return result;
}

QCborValue UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return stored(m_values, key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isInteger() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isByteArray() ? std::optional<QByteArray>(v.toByteArray()) : std::nullopt;
}

std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isDateTime() ? std::optional<QDateTime>(v.toDateTime()) : std::nullopt;
}

std::optional<QCborArray> UserDefaults::arrayValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isArray() ? std::optional<QCborArray>(v.toArray()) : std::nullopt;
}

std::optional<QCborMap> UserDefaults::dictionaryValue(const QString& key) const {
    const QCborValue v = value(key);
    return v.isMap() ? std::optional<QCborMap>(v.toMap()) : std::nullopt;
}

bool UserDefaults::setValue(const QString& key, const QCborValue& value) {
    if (value.isUndefined() || value.isNull())
        return remove(key);
    QMutexLocker lock(&m_mutex);
    m_values.insert(key, value);
    return save();
}

bool UserDefaults::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (!m_values.contains(key))
        return true;
    m_values.remove(key);
    return save();
}

bool UserDefaults::save() {
    if (m_filePath.isEmpty())
        return false;
    try {
        makePrivateFolder(QFileInfo(m_filePath).path());
    } catch (const FileSystemError& error) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << error.description();
        return false;
    }
    // The whole map goes to a temporary file that replaces the old one in one
    // rename, so a crash leaves either the old settings or the new ones.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(m_values.toCborValue().toCbor());
    if (!file.commit()) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << file.errorString();
        return false;
    }
    return true;
}
