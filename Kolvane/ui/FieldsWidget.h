#pragma once

#include "ui/InlineRow.h"
#include "ui/InlineRowsWidget.h"

#include <QList>
#include <QString>

#include <utility>

// The Fields/Display block of the line views: holds the fields, derives the
// display from them with the view's `static Display derive(const Fields&)`,
// and shows the display's `row` (or each of its `lines`' rows) with its
// accessibility label. The view's fields are declared before the view, so
// that this base can hold them; the view names them `View::Fields` as usual.
template <typename View, typename FieldsType>
class FieldsWidget : public InlineRowsWidget {
public:
    using Fields = FieldsType;

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields) {
        m_fields = fields;
        refresh();
    }
    auto display() const { return View::derive(m_fields); }

protected:
    // The view calls refresh() once it is built, as rows() needs it whole.
    FieldsWidget(Fields fields, QSizePolicy::Policy horizontalPolicy, RowWidth rowWidth,
                 qreal rowSpacing, QWidget* parent)
        : InlineRowsWidget(horizontalPolicy, rowWidth, rowSpacing, parent)
        , m_fields(std::move(fields)) {}

    QList<InlineRow> rows() const override {
        const auto shown = display();
        if constexpr (requires { shown.row; }) {
            return {shown.row};
        } else {
            QList<InlineRow> result;
            for (const auto& line : shown.lines)
                result.append(line.row);
            return result;
        }
    }
    QString accessibleLabel() const override { return display().accessibleLabel; }

private:
    Fields m_fields;
};
