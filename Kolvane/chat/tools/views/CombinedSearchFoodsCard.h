#pragma once

#include "chat/tools/SearchFoodsRowModel.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/MacroFigures.h"

#include <QList>
#include <QStringList>

#include <optional>

class QVBoxLayout;

// The "searchFoods" calls of one turn as one card: a header counting the
// queries, then a row per call with its state, query, top match and its
// macros, and a chevron that unfolds all matches. Rows are kept per call id
// when new rows arrive, so an unfolded row stays open.
class CombinedSearchFoodsCard : public ToolCardFrame {
    Q_OBJECT

public:
    enum class Mark {
        pending,
        inFlight,
        failed,
        complete
    };

    struct RowDisplay {
        Mark mark = Mark::pending;
        QString firstLine;
        std::optional<QString> statusLine;
        std::optional<MacroFigures> pills;
        bool hasChevron = false;
        QString chevronLabel;
        friend bool operator==(const RowDisplay&, const RowDisplay&) = default;
    };

    static QString header(qsizetype rowCount);
    static QString accessibleLabel(const QList<SearchFoodsRowModel>& rows);
    static RowDisplay deriveRow(const SearchFoodsRowModel& row, bool expanded);

    explicit CombinedSearchFoodsCard(QList<SearchFoodsRowModel> rows, QWidget* parent = nullptr);

    const QList<SearchFoodsRowModel>& rows() const { return m_rows; }
    void setRows(const QList<SearchFoodsRowModel>& rows);
    // The row view of a call; null for none.
    QWidget* rowView(const QString& callId) const;
    bool isExpanded(const QString& callId) const;
    // Flips a row's result list, then a light haptic.
    void toggle(const QString& callId);

private:
    void apply();

    QList<SearchFoodsRowModel> m_rows;
    class PulseLabel* m_header;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};
