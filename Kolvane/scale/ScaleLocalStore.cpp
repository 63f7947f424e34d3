/*
 * Converts the scales list and the weigh-in outbox to JSON arrays in the settings and back. Both
 * loads share loadRecords and differ only in key, log category and record reader. A load can also
 * write: it moves unreadable records aside and rewrites the entry with the rest, which matters
 * because a save replaces the whole array. The store keeps no copy in memory, so each load reads
 * the settings again.
 */
#include "scale/ScaleLocalStore.h"

#include "net/JsonReader.h"
#include "platform/UserDefaults.h"
#include "scale/ScaleBindingStore.h"
#include "scale/SetAside.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimeZone>

namespace {

Q_LOGGING_CATEGORY(lcScalesStore, "com.kolvane.app.ScalesStore")
Q_LOGGING_CATEGORY(lcScaleSync, "com.kolvane.app.ScaleSync")

// Dates in the outbox count seconds since 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

QJsonObject toJson(const PendingWeighIn& weighIn) {
    // takenAt keeps milliseconds as a fraction: 90.5 seconds after the reference date is written
    // as 90.5. It is measured from a UTC moment, so the local time zone does not shift it.
    QJsonObject object{
        {QStringLiteral("id"), weighIn.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("weightKg"), weighIn.weightKg},
        {QStringLiteral("scaleId"), weighIn.scaleId},
        {QStringLiteral("takenAt"), double(referenceDate().msecsTo(weighIn.takenAt)) / 1000.0}};
    // Without an impedance the key is left out, which weighInFrom reads back as none.
    if (weighIn.impedanceOhms)
        object.insert(QStringLiteral("impedanceOhms"), *weighIn.impedanceOhms);
    return object;
}

std::optional<PendingWeighIn> weighInFrom(const QJsonValue& value) {
    // For a value that is not an object this gives an empty one, so the lookups below are harmless
    // and the check after them refuses the record.
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue kg = object.value(QStringLiteral("weightKg"));
    const QJsonValue scaleId = object.value(QStringLiteral("scaleId"));
    const QJsonValue takenAt = object.value(QStringLiteral("takenAt"));
    const QJsonValue ohms = object.value(QStringLiteral("impedanceOhms"));
    // Only impedanceOhms may be absent. If it is there but is not a number, even null, the whole
    // record counts as unreadable.
    if (!value.isObject() || !id.isString() || !kg.isDouble() || !scaleId.isString() ||
        !takenAt.isDouble() || !(ohms.isUndefined() || ohms.isDouble()))
        return std::nullopt;
    // Text that is not a UUID parses to the null one, so this also catches malformed ids.
    const QUuid uuid(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    PendingWeighIn weighIn;
    weighIn.id = uuid;
    weighIn.weightKg = kg.toDouble();
    if (ohms.isDouble())
        weighIn.impedanceOhms = ohms.toDouble();
    weighIn.scaleId = scaleId.toString();
    // Rounded, not truncated: a product that lands at 1233.9999999 must give 1234 ms, or the time
    // would drift by a millisecond on the way through the settings.
    weighIn.takenAt = referenceDate().addMSecs(qint64(std::llround(takenAt.toDouble() * 1000.0)));
    return weighIn;
}

std::optional<UserScale> scaleFrom(const QJsonValue& value) {
    // A throw becomes an empty result, so one bad record does not end the loading of the others.
    try {
        return JsonReader(value).read<UserScale>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The records of the JSON array under `key` that `read` accepts, in order.
// What it cannot read is set aside: the whole entry when it is not a JSON
// array, else the unreadable records; the entry then holds the readable ones.
template <typename T, typename Read>
QList<T> loadRecords(UserDefaults& defaults, const QString& key, Read read,
                     const QLoggingCategory& category) {
    const QCborValue stored = defaults.value(key);
    if (stored.isUndefined())
        return {};
    // A value of another type, broken JSON and JSON that is no array all end up in the branch
    // below.
    const QJsonDocument document =
        stored.isByteArray() ? QJsonDocument::fromJson(stored.toByteArray()) : QJsonDocument();
    if (!document.isArray()) {
        setAside(defaults, key, stored, 1, category);
        defaults.remove(key);
        return {};
    }
    QList<T> records;
    QJsonArray readable;
    QJsonArray unreadable;
    for (const QJsonValue& value : document.array()) {
        if (const std::optional<T> record = read(value)) {
            records.append(*record);
            // The original value is kept, not a re-encoded record, so fields the reader ignores
            // survive the rewrite.
            readable.append(value);
        } else {
            unreadable.append(value);
        }
    }
    // With three records and the second unreadable, the first and third are returned and written
    // back, and an array of one is set aside. When all are readable, nothing is written.
    if (!unreadable.isEmpty()) {
        setAside(defaults, key, QJsonDocument(unreadable).toJson(QJsonDocument::Compact),
                 unreadable.size(), category);
        defaults.setData(key, QJsonDocument(readable).toJson(QJsonDocument::Compact));
    }
    return records;
}

} // namespace

// Stored data is found by these exact strings; under a changed key, existing entries would read as
// missing.
const QString ScaleLocalStore::scalesKey = QStringLiteral("e57.scales.local.v1");
const QString ScaleLocalStore::outboxKey = QStringLiteral("e57.weighins.outbox.v1");

bool isLocalScaleId(const QString& id) {
    return id.startsWith(QLatin1String("local-"), Qt::CaseSensitive);
}

QString makeLocalScaleId() {
    // The prefix has to stay the one isLocalScaleId tests, including its case.
    return QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<UserScale> ScaleLocalStore::loadScales() {
    return loadRecords<UserScale>(m_defaults, scalesKey, scaleFrom, lcScalesStore());
}

void ScaleLocalStore::saveScales(const QList<UserScale>& scales) {
    // An empty list is stored as an empty array; the entry is not removed.
    QJsonArray array;
    for (const UserScale& scale : scales)
        array.append(scale.toJson());
    m_defaults.setData(scalesKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<PendingWeighIn> ScaleLocalStore::loadOutbox() {
    return loadRecords<PendingWeighIn>(m_defaults, outboxKey, weighInFrom, lcScaleSync());
}

void ScaleLocalStore::saveOutbox(const QList<PendingWeighIn>& outbox) {
    QJsonArray array;
    for (const PendingWeighIn& weighIn : outbox)
        array.append(toJson(weighIn));
    m_defaults.setData(outboxKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void ScaleLocalStore::removeSetAside() {
    // Only the set-aside values go; the live entries under the three keys stay.
    for (const QString& key : {scalesKey, outboxKey, ScaleBindingStore::defaultsKey}) {
        for (const QString& aside : setAsideKeys(m_defaults, key))
            m_defaults.remove(aside);
    }
}
