#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// The per-user key-value settings of the app: one file per user, rewritten
// atomically on every change. Every value keeps its kind (bool, integer,
// double, text, bytes, date, list, dictionary are told apart), so that a
// reader can see when a key holds something other than what it expects,
// where an INI file would hand back "true" as text.
//
// Values are QCborValue: bool, integer, double, string, byte array, date and
// time, array and map (with text keys). The file is one CBOR map of key to
// value. Safe to use from any thread. A settings file that is a link is read
// and written in its target's place when the link is this user's and leads to
// a regular file of this user's, and the link stays; any other link is
// neither read nor written through.
class UserDefaults {
public:
    // Reads `filePath` when it exists. A damaged file (cut off, garbage,
    // empty, not a map) is kept beside it as a dated copy, every entry that
    // still reads is taken, and what was lost is logged; the next change then
    // writes a whole file. A file that cannot be opened starts the settings
    // empty. One far too large to read is moved aside under the same dated
    // name, so that the next change does not write over it; when it cannot
    // be moved, nothing is written over it and the settings stay in memory.
    explicit UserDefaults(QString filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The app's settings file, in its private data folder.
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    QStringList keys() const;
    // The stored value, or an undefined value when the key is absent.
    QCborValue value(const QString& key) const;

    // Typed reads: nothing when the key is absent or holds another kind.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QCborArray> arrayValue(const QString& key) const;
    std::optional<QCborMap> dictionaryValue(const QString& key) const;

    // Stores `value` under `key` and writes the file. An undefined or null
    // value removes the key. Gives false when the file could not be written
    // (the value is kept in memory all the same).
    bool setValue(const QString& key, const QCborValue& value);
    bool setBool(const QString& key, bool value) { return setValue(key, QCborValue(value)); }
    bool setInteger(const QString& key, qint64 value) { return setValue(key, QCborValue(value)); }
    bool setDouble(const QString& key, double value) { return setValue(key, QCborValue(value)); }
    bool setString(const QString& key, const QString& value) {
        return setValue(key, QCborValue(value));
    }
    bool setData(const QString& key, const QByteArray& value) {
        return setValue(key, QCborValue(value));
    }
    bool setDate(const QString& key, const QDateTime& value) {
        return setValue(key, QCborValue(value));
    }
    bool setArray(const QString& key, const QCborArray& value) {
        return setValue(key, QCborValue(value));
    }
    bool setDictionary(const QString& key, const QCborMap& value) {
        return setValue(key, QCborValue(value));
    }

    // Removes `key` and writes the file; removing an absent key writes
    // nothing. Gives false when the file could not be written.
    bool remove(const QString& key);

private:
    struct Salvage {
        QCborMap values;
        bool wholeFile = false;         // nothing in it reads as settings
        std::optional<qint64> declared; // entries the map said it holds
        std::optional<QString> cutKey;  // the entry whose value was cut off
        qint64 otherKeys = 0;           // entries without a text key
        QString lostText() const;
    };
    static Salvage salvageEntries(const QByteArray& bytes);
    void load();
    bool save(); // m_mutex held

    const QString m_filePath;
    bool m_keepsFileInPlace = false; // a file not read is not written over
    mutable QMutex m_mutex;
    QCborMap m_values;
};
