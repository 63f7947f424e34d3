#include "scale/ScaleLocalStore.h"

#include "net/JsonReader.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Dates in the outbox count seconds since 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

QJsonObject toJson(const PendingWeighIn& weighIn) {
    QJsonObject object{
        {QStringLiteral("id"), weighIn.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("weightKg"), weighIn.weightKg},
        {QStringLiteral("scaleId"), weighIn.scaleId},
        {QStringLiteral("takenAt"), double(referenceDate().msecsTo(weighIn.takenAt)) / 1000.0}};
    if (weighIn.impedanceOhms)
        object.insert(QStringLiteral("impedanceOhms"), *weighIn.impedanceOhms);
    return object;
}

std::optional<PendingWeighIn> weighInFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue kg = object.value(QStringLiteral("weightKg"));
    const QJsonValue scaleId = object.value(QStringLiteral("scaleId"));
    const QJsonValue takenAt = object.value(QStringLiteral("takenAt"));
    const QJsonValue ohms = object.value(QStringLiteral("impedanceOhms"));
    if (!value.isObject() || !id.isString() || !kg.isDouble() || !scaleId.isString() ||
        !takenAt.isDouble() || !(ohms.isUndefined() || ohms.isDouble()))
        return std::nullopt;
    const QUuid uuid(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    PendingWeighIn weighIn;
    weighIn.id = uuid;
    weighIn.weightKg = kg.toDouble();
    if (ohms.isDouble())
        weighIn.impedanceOhms = ohms.toDouble();
    weighIn.scaleId = scaleId.toString();
    weighIn.takenAt = referenceDate().addMSecs(qint64(std::llround(takenAt.toDouble() * 1000.0)));
    return weighIn;
}

std::optional<QJsonArray> storedArray(const UserDefaults& defaults, const QString& key) {
    const std::optional<QByteArray> bytes = defaults.dataValue(key);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

} // namespace

const QString ScaleLocalStore::scalesKey = QStringLiteral("e57.scales.local.v1");
const QString ScaleLocalStore::outboxKey = QStringLiteral("e57.weighins.outbox.v1");

bool isLocalScaleId(const QString& id) {
    return id.startsWith(QLatin1String("local-"), Qt::CaseSensitive);
}

QString makeLocalScaleId() {
    return QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<UserScale> ScaleLocalStore::loadScales() const {
    const std::optional<QJsonArray> array = storedArray(m_defaults, scalesKey);
    if (!array)
        return {};
    try {
        return JsonReader(QJsonValue(*array)).read<QList<UserScale>>();
    } catch (const std::exception&) {
        return {}; // one bad record makes the whole list unreadable
    }
}

void ScaleLocalStore::saveScales(const QList<UserScale>& scales) {
    QJsonArray array;
    for (const UserScale& scale : scales)
        array.append(scale.toJson());
    m_defaults.setData(scalesKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<PendingWeighIn> ScaleLocalStore::loadOutbox() const {
    const std::optional<QJsonArray> array = storedArray(m_defaults, outboxKey);
    if (!array)
        return {};
    QList<PendingWeighIn> outbox;
    for (const QJsonValue& value : *array) {
        const std::optional<PendingWeighIn> weighIn = weighInFrom(value);
        if (!weighIn)
            return {};
        outbox.append(*weighIn);
    }
    return outbox;
}

void ScaleLocalStore::saveOutbox(const QList<PendingWeighIn>& outbox) {
    QJsonArray array;
    for (const PendingWeighIn& weighIn : outbox)
        array.append(toJson(weighIn));
    m_defaults.setData(outboxKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}
