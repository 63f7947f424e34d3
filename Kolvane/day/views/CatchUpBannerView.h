#pragma once

#include <QAbstractButton>

// The one-line strip that says how many slots of the day wait for an answer
// and opens the catch-up sheet: a tap anywhere on it emits `tapped()`.
class CatchUpBannerView : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        int count = 0;
    };

    // "1 slot waiting", "2 slots waiting", "0 slots waiting".
    static QString text(int count);

    explicit CatchUpBannerView(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QSize sizeHint() const override { return {320, 44}; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
