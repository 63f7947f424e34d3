#pragma once

#include "day/DaySheetSync.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class DayStateStore;
class QLabel;

// How the backend's sync of the day's numbers into the coach's spreadsheet
// stands: nothing unless a sheet is connected; a warning banner while the sync
// is paused or failing; otherwise a quiet line with the last sync time. It
// follows the day store and has no action.
class SheetSyncLine : public QWidget {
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

    explicit SheetSyncLine(DayStateStore* dayState, QWidget* parent = nullptr);
    const Display& display() const { return m_display; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<DayStateStore> m_dayState;
    Display m_display;
    QWidget* m_icon;
    QLabel* m_text;
};
