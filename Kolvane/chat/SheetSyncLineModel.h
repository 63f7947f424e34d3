#pragma once

#include "day/DaySheetSync.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DayStateStore;

// How the backend's sync of the day's numbers into the coach's spreadsheet
// stands, as the drawer's footer line says it: nothing unless a sheet is
// connected; a warning while the sync is paused or failing; otherwise the
// last sync time. It is the line's only subscriber to the day store and tells
// the line only when what it says changed.
class SheetSyncLineModel : public QObject {
    Q_OBJECT

public:
    struct Display {
        enum class Kind {
            none,
            status,
            attention
        };
        Kind kind = Kind::none;
        QString text;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const std::optional<DaySheetSync>& sync);
    // "HH:mm" in the local time zone of an internet date-time, with or
    // without fractional seconds; none when it does not parse (a bare date or
    // a time without a zone included).
    static std::optional<QString> syncTime(const QString& isoTime);

    // No store: the line says nothing.
    explicit SheetSyncLineModel(DayStateStore* dayState, QObject* parent = nullptr);

    const Display& display() const { return m_display; }

signals:
    // display() changed.
    void displayChanged();

private:
    void refresh();

    QPointer<DayStateStore> m_dayState;
    Display m_display;
};
