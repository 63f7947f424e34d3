#pragma once

#include "day/DayStructureSlot.h"

#include <QObject>
#include <QPointer>
#include <QTime>

#include <functional>
#include <optional>

class Clock;
class DayStructureStore;

// One row of the "My day" editor: a template slot with its time for the
// chosen weekday, renamed in place and retimed with a picker. Changes go
// through the store, which reloads; the row shows the new values when the
// editor hands it the reloaded slot. Selection and removal are the editor's.
class SlotRowModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        DayStructureSlot slot;
        std::optional<QString> effectiveTime;
        std::optional<QString> selectedWeekday;
        bool selectionMode = false;
        bool isSelected = false;
        std::function<void()> onEnterSelection;
        std::function<void()> onToggleSelection;
        std::function<void()> onDelete;
    };

    SlotRowModel(DayStructureStore* store, const Clock* clock, Inputs inputs,
                 QObject* parent = nullptr);

    // "Applies to every day", or "Applies to Wednesday only".
    static QString appliesText(const std::optional<QString>& weekday);
    static QString timeText(const std::optional<QString>& effectiveTime);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);
    bool renaming() const { return m_renaming; }
    const QString& nameDraft() const { return m_nameDraft; }
    void setNameDraft(const QString& text) { m_nameDraft = text; }
    bool showTimePicker() const { return m_showTimePicker; }
    const QTime& pickedTime() const { return m_pickedTime; }
    void setPickedTime(const QTime& time) { m_pickedTime = time; }
    // The field and the panel are hidden in selection mode, not closed.
    bool showsNameField() const { return m_renaming && !m_inputs.selectionMode; }
    bool showsTimePanel() const { return m_showTimePicker && !m_inputs.selectionMode; }

    void longPressed();
    void tapped();
    void beginRename();
    void commitRename();
    void toggleTimePicker();
    void saveTime();
    void removeRequested();

signals:
    void changed();

private:
    QPointer<DayStructureStore> m_store;
    const Clock* m_clock;
    Inputs m_inputs;
    bool m_renaming = false;
    QString m_nameDraft;
    bool m_showTimePicker = false;
    QTime m_pickedTime;
};
