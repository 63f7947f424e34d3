#pragma once

#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QStringList>

#include <optional>

class TrainingTypesStore;

// The add and edit form of one training type: its working copy of the name,
// category and spreadsheet mapping, when saving is allowed, and the save
// through the presenting screen's store. GUI thread only.
class TrainingTypeFormModel : public QObject {
    Q_OBJECT

public:
    // Add (no item) or edit (the item being edited).
    struct Mode {
        std::optional<TrainingTypeItem> editing;
        bool isAdd() const { return !editing.has_value(); }
        friend bool operator==(const Mode&, const Mode&) = default;
    };

    // The value kinds, in the order of the picker's segments.
    static const QStringList& valueKinds();

    TrainingTypeFormModel(Mode mode, bool sheetConnected, TrainingTypesStore* store,
                          QObject* parent = nullptr);

    const Mode& mode() const { return m_mode; }
    bool sheetConnected() const { return m_sheetConnected; }
    TrainingTypesStore& store() { return *m_store; }
    // The catalogue's categories, offered as chips.
    const QStringList& categories() const;
    // The catalogue's last error (a failed save included).
    const std::optional<QString>& error() const;

    const QString& name() const { return m_name; }
    const QString& column() const { return m_column; }
    const QString& valueKind() const { return m_valueKind; }
    const QString& category() const { return m_category; }
    bool busy() const { return m_busy; }

    void setName(const QString& name);
    // Runs the column rule on the new text.
    void setColumn(const QString& column);
    void setValueKind(const QString& kind);
    void setCategory(const QString& category);
    // A category chip: the same category (any case) empties the field,
    // another one replaces it.
    void toggleCategoryChip(const QString& chip);

    // Upper-cased, cut to three user-perceived characters, then only letters.
    static QString normalizeColumn(const QString& text);

    std::optional<QString> sheetColumnValue() const;
    std::optional<QString> categoryValue() const;
    std::optional<QString> valueKindToSend() const;
    bool canSave() const;

    // Copies the edited item into the fields, once.
    void seedFromItem();
    // Saves through the store; `finished` tells the sheet to close.
    OwnedTask save();

signals:
    void changed();
    // The save succeeded (haptic played): the sheet closes.
    void finished();

private:
    Mode m_mode;
    bool m_sheetConnected;
    TrainingTypesStore* m_store;
    QString m_name;
    QString m_column;
    QString m_valueKind = QStringLiteral("name");
    QString m_category;
    bool m_busy = false;
    bool m_seeded = false;
};
