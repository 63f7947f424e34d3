/*
 * Holds the scale bindings in memory and mirrors them to the settings. The constructor loads the
 * stored map once; after that, lookups read only memory, and each change that alters the map
 * writes the whole of it back through store(), except wipeAll, which removes the entry.
 * Peripherals are compared as text, so both binding and lookup go through peripheralText.
 */
#include "scale/ScaleBindingStore.h"

#include "platform/UserDefaults.h"
#include "scale/MainThread.h"
#include "scale/SetAside.h"

#include <QCborMap>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcScaleBinding, "com.kolvane.app.ScaleBinding")
}

const QString ScaleBindingStore::defaultsKey = QStringLiteral("ble.scale.bindings.v1");

ScaleBindingStore::ScaleBindingStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    // What cannot be read is set aside, never written over by the next
    // change: the whole value when it is not a map, else the entries that
    // are not text to text.
    const QCborValue stored = defaults.value(defaultsKey);
    if (stored.isUndefined())
        return;
    if (!stored.isMap()) {
        setAside(defaults, defaultsKey, stored, 1, lcScaleBinding());
        // Once the entry is gone, the next start finds it undefined and does not set the same
        // value aside again.
        defaults.remove(defaultsKey);
        return;
    }
    const QCborMap map = stored.toMap();
    QCborMap unreadable;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.key().isString() && it.value().isString())
            m_bindings.insert(it.key().toString(), it.value().toString());
        else
            unreadable.insert(it.key(), it.value());
    }
    if (!unreadable.isEmpty()) {
        // Set aside first, while the original still stands under the key; store() then replaces it
        // with the readable entries only.
        setAside(defaults, defaultsKey, unreadable, unreadable.size(), lcScaleBinding());
        store();
    }
}

QString ScaleBindingStore::peripheralText(const QUuid& peripheral) {
    // QUuid writes lower-case hex, so ab12 becomes AB12 here. scaleID compares exactly and would
    // miss a binding written in the other case.
    return peripheral.toString(QUuid::WithoutBraces).toUpper();
}

void ScaleBindingStore::store() {
    QCborMap map;
    for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it)
        map.insert(it.key(), it.value());
    m_defaults.setDictionary(defaultsKey, map);
}

void ScaleBindingStore::bind(const QString& scaleId, const QUuid& peripheral) {
    const QString text = peripheralText(peripheral);
    m_bindings.insert(scaleId, text);
    store();
    qCInfo(lcScaleBinding).noquote() << QStringLiteral("bound scale %1 → %2").arg(scaleId, text);
}

void ScaleBindingStore::unbind(const QString& scaleId) {
    // An unknown id changes nothing, so nothing is written or logged.
    if (m_bindings.remove(scaleId) == 0)
        return;
    store();
    qCInfo(lcScaleBinding).noquote() << QStringLiteral("unbound scale %1").arg(scaleId);
}

void ScaleBindingStore::rebind(const QString& oldScaleId, const QString& newScaleId) {
    if (!m_bindings.contains(oldScaleId))
        return;
    const QString peripheral = m_bindings.take(oldScaleId);
    // A binding already held under the new id is replaced.
    m_bindings.insert(newScaleId, peripheral);
    store();
    qCInfo(lcScaleBinding).noquote()
        << QStringLiteral("rebound scale %1 → %2").arg(oldScaleId, newScaleId);
}

std::optional<QString> ScaleBindingStore::scaleID(const QUuid& peripheral) const {
    requireMainThread("ScaleBindingStore::scaleID");
    const QString text = peripheralText(peripheral);
    // The map is keyed by scale id, so this searches the values. If two scales hold the same
    // peripheral, the one whose id sorts first is returned.
    for (auto it = m_bindings.constBegin(); it != m_bindings.constEnd(); ++it) {
        if (it.value() == text)
            return it.key();
    }
    return std::nullopt;
}

void ScaleBindingStore::wipeAll() {
    if (m_bindings.isEmpty())
        return;
    m_bindings.clear();
    m_defaults.remove(defaultsKey);
    qCInfo(lcScaleBinding) << "wiped all scale bindings";
}
