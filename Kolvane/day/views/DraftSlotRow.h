#pragma once

#include "day/ProposedSlot.h"

#include <QTime>
#include <QWidget>

#include <functional>

class PulseLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class SlotTypeBadge;
class SymbolLabel;

// One draft of the set-up sheet: its kind, its name (renamed in place) and
// its usual time (set with a picker). Edits go to the sheet through the
// callbacks; a saved draft is drawn faded with a check mark and takes no
// edits, and neither does any row while the sheet saves.
class DraftSlotRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        ProposedSlot slot;
        bool persisted = false;
        bool editable = true; // false while the sheet saves
    };

    // `localTime` tells the time of day the picker starts from for a slot
    // without a time.
    DraftSlotRow(Fields fields, std::function<QTime()> localTime, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);
    bool renaming() const { return m_renaming; }
    bool showTimePicker() const { return m_showTimePicker; }
    QPushButton* timeChip() const { return m_timeChip; }
    QLineEdit* nameField() const { return m_nameField; }
    QTimeEdit* picker() const { return m_picker; }
    QPushButton* setTimeButton() const { return m_setTime; }

    void beginRename();
    void commitRename();
    void toggleTimePicker();
    void applyPickedTime();

signals:
    // The user committed a new name (trimmed, not empty) or picked a time.
    void renamed(const QString& name);
    void timeSet(const QTime& time);
    void deleteRequested();
    // The row's height may have changed (its picker opened or closed).
    void heightChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    std::function<QTime()> m_localTime;
    bool m_renaming = false;
    bool m_showTimePicker = false;
    SlotTypeBadge* m_mark = nullptr;
    PulseLabel* m_name = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_timeChip = nullptr;
    SymbolLabel* m_added = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_panel = nullptr;
    QTimeEdit* m_picker = nullptr;
    QPushButton* m_setTime = nullptr;
};
