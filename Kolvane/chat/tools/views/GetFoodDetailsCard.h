#pragma once

#include "chat/tools/GetFoodDetailsOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <optional>

class QVBoxLayout;

// A "getFoodDetails" call: one block per food with its name and source, a
// strip that opens its catalogue details, its macros per 100 g and, when it
// carries micronutrients, a toggle that opens their list. Each block's two
// open flags belong to its food's id for as long as the card lives.
class GetFoodDetailsCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        GetFoodDetailsOutput payload;
    };

    struct Line {
        QString label;
        QString value;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // What one food's block shows for its two open flags.
    struct Block {
        QString id;
        QString name;
        QString sourceText;
        bool hasMeta = false;
        QStringList metaIcons; // symbol names, left to right, before the chevron
        QString metaChevron;
        QString metaToggleLabel;
        QList<Line> metaRows; // only while open
        QList<Line> macroRows;
        qsizetype microCount = 0;
        QString microCountText;   // "12 nutrients"
        QString microToggleLabel; // "Show 12 nutrients" / "Hide micronutrients"
        QString microChevron;
        bool showsMicros = false; // the list is open
    };

    struct Flags {
        bool metaExpanded = false;
        bool microsExpanded = false;
    };

    static QString sourceLabel(GetFoodDetailsOutput::Source source);
    static QString caloriesText(double kcal);
    static Block block(const GetFoodDetailsOutput::Food& food, Flags flags);

    explicit GetFoodDetailsCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);

    Flags flags(const QString& foodId) const { return m_flags.value(foodId); }
    void toggleMeta(const QString& foodId);
    void toggleMicros(const QString& foodId);

private:
    void apply();

    Fields m_fields;
    QHash<QString, Flags> m_flags;
    QVBoxLayout* m_blocks;
};
