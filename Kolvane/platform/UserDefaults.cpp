#include "platform/UserDefaults.h"

#include "platform/DamagedFile.h"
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

QString keyList(const QCborMap& values) {
    QStringList keys;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        keys << it.key().toString();
    return keys.join(QStringLiteral(", "));
}
} // namespace

// What a damaged settings file still holds: the entries up to the point where
// it stops reading, and what is known of the rest.
UserDefaults::Salvage UserDefaults::salvageEntries(const QByteArray& bytes) {
    Salvage salvage;
    QCborStreamReader reader(bytes);
    if (!reader.isMap()) {
        salvage.wholeFile = true;
        return salvage;
    }
    if (reader.isLengthKnown())
        salvage.declared = qint64(reader.length());
    if (!reader.enterContainer()) {
        salvage.wholeFile = true;
        return salvage;
    }
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        const QCborValue key = QCborValue::fromCbor(reader);
        if (reader.lastError() != QCborError::NoError)
            break;
        const QCborValue value = QCborValue::fromCbor(reader);
        if (reader.lastError() != QCborError::NoError) {
            // The entry was cut off in its value: its name is still known.
            if (key.isString())
                salvage.cutKey = key.toString();
            break;
        }
        if (key.isString())
            salvage.values.insert(key.toString(), value);
        else
            ++salvage.otherKeys;
    }
    return salvage;
}

QString UserDefaults::Salvage::lostText() const {
    if (wholeFile)
        return QStringLiteral("everything in it");
    QStringList parts;
    if (cutKey)
        parts << QStringLiteral("the cut-off entry \"%1\"").arg(*cutKey);
    if (declared) {
        const qint64 missing = *declared - values.size() - otherKeys - (cutKey ? 1 : 0);
        if (missing > 0)
            parts << QStringLiteral("%1 further entries").arg(missing);
    } else {
        parts << QStringLiteral("whatever followed");
    }
    if (otherKeys > 0)
        parts << QStringLiteral("%1 entries without a text key").arg(otherKeys);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(" and "));
}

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
    const QByteArray bytes = file.readAll();
    file.close();
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error == QCborError::NoError && root.isMap()) {
        // Only text keys name settings; anything else in the file is dropped.
        const QCborMap map = root.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (it.key().isString())
                m_values.insert(it.key().toString(), it.value());
        }
        return;
    }
    // A save writes over the damaged file: a dated copy keeps it, and every
    // entry that still reads is kept, so a cut-off file loses only its tail.
    const Salvage salvage = salvageEntries(bytes);
    m_values = salvage.values;
    const QString reason = bytes.isEmpty()                      ? QStringLiteral("empty")
                           : error.error != QCborError::NoError ? error.errorString()
                                                                : QStringLiteral("not a map");
    const QString copy = keepDamagedCopy(m_filePath);
    qCWarning(lcUserDefaults).noquote()
        << QStringLiteral("settings file is damaged (%1): kept %2 of its entries (%3), lost %4; "
                          "the damaged file is kept as %5")
               .arg(reason)
               .arg(salvage.values.size())
               .arg(salvage.values.keys().isEmpty() ? QStringLiteral("none")
                                                    : keyList(salvage.values))
               .arg(salvage.lostText(), copy.isEmpty() ? QStringLiteral("<no copy could be made>")
                                                       : QFileInfo(copy).fileName());
    // What was salvaged is written back whole at once, so that the next start
    // reads it cleanly (and makes no second copy). Without a copy the damaged
    // file stays as it is until the next change.
    if (!copy.isEmpty())
        save();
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
    // A link would have the settings written over whatever it points to.
    if (isLinkLeftAlone(m_filePath, QStringLiteral("write the settings")))
        return false;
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
