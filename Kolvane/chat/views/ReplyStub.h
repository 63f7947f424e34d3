#pragma once

#include "chat/ReplyToData.h"

#include <QWidget>

// The quote a sent message carries, drawn inside its bubble: an accent bar,
// the label (when there is one) and two lines of the quote. It is tappable
// only while the quoted message is loaded; otherwise it is dimmed.
class ReplyStub : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        ReplyToData reply;
        bool trailing = false;
        bool tappable = false; // false: dimmed, no tap
    };

    explicit ReplyStub(Fields fields, QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tapped(); // a tappable stub: jump to the quoted part

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The stub's own rectangle inside a row `width` wide.
    QRect stubRect(int width) const;

    Fields m_fields;
};
