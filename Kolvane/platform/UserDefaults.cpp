#include "platform/UserDefaults.h"

#include "platform/DamagedFile.h"
#include "platform/FileSystemError.h"
#include "platform/PrivateFolder.h"
#include "platform/RegularFile.h"

#include <QCborStreamReader>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUserDefaults, "com.kolvane.app.UserDefaults")

namespace {
// Far above what the app keeps in its settings: a larger file is not its own.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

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

// The CBOR item at `offset`, read on its own, and the offset just past it;
// nothing when it does not read whole. Each item is read by a reader of its
// own, so that the end of the data right after a whole item is no error.
std::optional<std::pair<QCborValue, qint64>> wholeItemAt(const QByteArray& bytes, qint64 offset) {
    if (offset >= bytes.size())
        return std::nullopt;
    const QByteArray rest =
        QByteArray::fromRawData(bytes.constData() + offset, bytes.size() - offset);
    QCborStreamReader reader(rest);
    QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return std::nullopt;
    return std::pair{std::move(value), offset + reader.currentOffset()};
}

// The head of a CBOR map at the start of `bytes`: where its entries begin and
// how many it says it holds (nothing for a map of unknown length). Nothing
// when the data does not start with a map.
struct MapHead {
    qint64 entriesAt = 0;
    std::optional<quint64> declared;
};
std::optional<MapHead> mapHeadOf(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    const auto first = quint8(bytes.at(0));
    if (first >> 5 != 5) // major type 5: a map
        return std::nullopt;
    const quint8 info = first & 0x1f;
    if (info < 24)
        return MapHead{1, info};
    if (info == 31)
        return MapHead{1, std::nullopt};
    if (info > 27)
        return std::nullopt;
    const int width = 1 << (info - 24); // 1, 2, 4 or 8 bytes
    if (bytes.size() < 1 + width)
        return std::nullopt;
    quint64 count = 0;
    for (int i = 0; i < width; ++i)
        count = (count << 8) | quint8(bytes.at(1 + i));
    return MapHead{1 + width, count};
}

// The settings file is the one file of the app's that a user may keep
// elsewhere on purpose (a dotfile manager links it into a folder of its own),
// so a link there is followed, where one among the app's other files and
// folders is left alone (isLinkLeftAlone): those are swept and deleted, and
// nothing the app wants lies at the end of a link there. The settings are
// read and written through a link only when the link is this user's and
// leads to a regular file of this user's: a link another user placed, or one
// to another user's file, would let that user choose what the app reads as
// its settings and what it writes over. Gives where the settings are read
// and written (the path itself, or the file the link resolves to, so the
// link stays as it is), or nothing, with `refusal` saying why.
std::optional<QString> settingsTarget(const QString& path, QString* refusal) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    if (info.st_uid != ::geteuid()) {
        *refusal = QStringLiteral("the link %1 is another user's").arg(path);
        return std::nullopt;
    }
    char resolved[PATH_MAX];
    if (!::realpath(native.constData(), resolved)) {
        *refusal = QStringLiteral("the link %1 leads nowhere (%2)")
                       .arg(path, FileSystemError::errnoText(errno));
        return std::nullopt;
    }
    const QString target = QFile::decodeName(resolved);
    struct stat targetInfo {};
    if (::lstat(resolved, &targetInfo) != 0 || !S_ISREG(targetInfo.st_mode) ||
        targetInfo.st_uid != ::geteuid()) {
        *refusal =
            QStringLiteral("the link %1 leads to %2, which is not a regular file of this user")
                .arg(path, target);
        return std::nullopt;
    }
    return target;
}

} // namespace

// What a damaged settings file still holds: every entry that lies whole
// before the point where it stops reading, and what is known of the rest. A
// map that says it holds more entries than the file has keeps those it has.
UserDefaults::Salvage UserDefaults::salvageEntries(const QByteArray& bytes) {
    Salvage salvage;
    const std::optional<MapHead> head = mapHeadOf(bytes);
    if (!head) {
        salvage.wholeFile = true;
        return salvage;
    }
    if (head->declared)
        salvage.declared = qint64(std::min<quint64>(*head->declared, quint64(INT64_MAX)));
    qint64 offset = head->entriesAt;
    for (quint64 read = 0; !head->declared || read < *head->declared; ++read) {
        // A map of unknown length ends at its break byte.
        if (!head->declared && offset < bytes.size() && quint8(bytes.at(offset)) == 0xff)
            break;
        const auto key = wholeItemAt(bytes, offset);
        if (!key)
            break;
        const auto value = wholeItemAt(bytes, key->second);
        if (!value) {
            // The entry was cut off in its value: its name is still known.
            if (key->first.isString())
                salvage.cutKey = key->first.toString();
            break;
        }
        if (key->first.isString())
            salvage.values.insert(key->first.toString(), value->first);
        else
            ++salvage.otherKeys;
        offset = value->second;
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
    QString refusal;
    const std::optional<QString> target = settingsTarget(m_filePath, &refusal);
    if (!target) {
        // What lies at the end of the link was not read, so nothing is
        // written over it either: the settings stay in memory.
        m_keepsFileInPlace = true;
        qCWarning(lcUserDefaults).noquote()
            << QStringLiteral("settings file is not read: %1 - starting empty, and not written")
                   .arg(refusal);
        return;
    }
    const RegularFile::Read read = RegularFile::read(*target, kMaxFileBytes);
    switch (read.status) {
    case RegularFile::Read::Status::absent:
        return;
    case RegularFile::Read::Status::failed:
        qCWarning(lcUserDefaults).noquote()
            << "cannot read settings file:" << read.problem << "- starting empty";
        return;
    case RegularFile::Read::Status::refused: {
        if (!read.oversized) {
            // A FIFO, a device or a socket holds no settings to keep.
            qCWarning(lcUserDefaults).noquote()
                << QStringLiteral("settings file is %1: not read - starting empty")
                       .arg(read.problem);
            return;
        }
        // Far larger than the app writes, yet it may hold the user's
        // settings: the next change would write over it, so it is moved
        // aside first, unread (a link, with its target as it is).
        const QString aside = setDamagedFileAside(m_filePath);
        m_keepsFileInPlace = aside.isEmpty();
        qCWarning(lcUserDefaults).noquote()
            << QStringLiteral("settings file is %1: not read - %2 - starting empty")
                   .arg(read.problem,
                        aside.isEmpty()
                            ? QStringLiteral("it could not be set aside, so it is not "
                                             "written over")
                            : QStringLiteral("it is kept as %1").arg(QFileInfo(aside).fileName()));
        return;
    }
    case RegularFile::Read::Status::read:
        break;
    }
    const QByteArray& bytes = read.bytes;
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
    if (m_filePath.isEmpty() || m_keepsFileInPlace)
        return false;
    try {
        makePrivateFolder(QFileInfo(m_filePath).path());
    } catch (const FileSystemError& error) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << error.description();
        return false;
    }
    // The whole map goes to a temporary file that replaces the old one in one
    // rename, so a crash leaves either the old settings or the new ones. For
    // a link, both lie in its target's folder, and the link stays.
    QString refusal;
    const std::optional<QString> target = settingsTarget(m_filePath, &refusal);
    if (!target) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << refusal;
        return false;
    }
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A write that cannot complete (a full disk, a file size limit) must not
    // replace the old file with the part that fit: every byte is checked
    // written and on the disk before the rename, or the new file is dropped.
    const QByteArray bytes = m_values.toCborValue().toCbor();
    bool whole = file.write(bytes) == bytes.size() && file.flush();
    int syncError = 0;
    if (whole && ::fsync(file.handle()) != 0) {
        syncError = errno;
        whole = false;
    }
    if (!whole) {
        const QString reason =
            syncError != 0 ? FileSystemError::errnoText(syncError) : file.errorString();
        file.cancelWriting();
        qCWarning(lcUserDefaults).noquote()
            << "cannot write settings:" << reason << "- the settings file is left as it was";
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcUserDefaults).noquote() << "cannot write settings:" << file.errorString();
        return false;
    }
    return true;
}
