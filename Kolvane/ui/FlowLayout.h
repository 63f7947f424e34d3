#pragma once

#include <QLayout>
#include <QList>

// Places its items left to right at their own size hints and starts a new row
// when the next item would pass the right edge; the first item of a row is
// always placed, even when it is wider. `spacing` separates neighbours in a
// row and the rows themselves. Items are never stretched, shrunk or reordered.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The size the items need when `width` is offered (a negative width is
    // unlimited): the offered width when one is given, else the widest row.
    QSize sizeForWidth(int width) const;
    // The top-left corner of each item, in order, inside `bounds`.
    QList<QRect> placements(const QRect& bounds) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int spacing() const override;
    void setSpacing(int spacing) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> itemSizes() const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
