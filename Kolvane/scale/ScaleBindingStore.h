#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class UserDefaults;

// Which of the user's scales each Bluetooth peripheral is: scale id to the
// peripheral's identifier in upper-case hyphenated text, kept in the settings
// under "ble.scale.bindings.v1" as a map of strings. GUI thread only.
class ScaleBindingStore : public QObject {
    Q_OBJECT

public:
    static const QString defaultsKey;

    // Starts from the stored map's entries of text to text; anything else
    // stored there is set aside (see SetAside.h).
    explicit ScaleBindingStore(UserDefaults& defaults, QObject* parent = nullptr);

    const QMap<QString, QString>& bindings() const { return m_bindings; }
    bool isEmpty() const { return m_bindings.isEmpty(); }

    void bind(const QString& scaleId, const QUuid& peripheral);
    void unbind(const QString& scaleId);
    void rebind(const QString& oldScaleId, const QString& newScaleId);
    std::optional<QString> scaleID(const QUuid& peripheral) const;
    void wipeAll();

    static QString peripheralText(const QUuid& peripheral);

signals:

private:
    void store();

    UserDefaults& m_defaults;
    QMap<QString, QString> m_bindings;
};
