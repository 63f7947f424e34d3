#pragma once

#include "chat/tools/SearchFoodsOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>
#include <QPointer>

class PulseLabel;
class QAbstractButton;
class QPropertyAnimation;
class QVBoxLayout;

// One "searchFoods" call drawn as a card: the query and the server's count
// in the header, then the top match, with a toggle that unfolds the rest.
// Its one state, `expanded`, is its own: new data keeps it.
class SearchFoodsCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        SearchFoodsOutput payload;
    };

    struct Row {
        QString id;
        QString name;
        QString subtitle; // brand · source word, or the source word alone
        int p = 0;
        int f = 0;
        int c = 0;
        int kcal = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Display {
        QString header;
        bool showsNoMatches = false; // "No matches in catalog." in place of rows
        QList<Row> rows;             // the visible rows
        bool showsToggle = false;
        QString toggleText;
        bool chevronUp = false;
        QString toggleAccessibleLabel;
        QString accessibleLabel;
    };

    static constexpr int foldMilliseconds = 180;

    static Display derive(const Fields& fields, bool expanded);
    static Row rowOf(const SearchFoodsOutput::Result& result);

    explicit SearchFoodsCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    bool expanded() const { return m_expanded; }
    Display display() const { return derive(m_fields, m_expanded); }

    QAbstractButton* toggleButton() const;
    // Flips `expanded` (animated unless motion is reduced), then a light impact.
    void toggle();

private:
    void apply();

    Fields m_fields;
    bool m_expanded = false;
    PulseLabel* m_header;
    PulseLabel* m_noMatches;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    QWidget* m_toggleSeparator;
    QAbstractButton* m_toggle;
    QPointer<QPropertyAnimation> m_fold;
};
