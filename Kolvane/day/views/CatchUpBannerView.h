#pragma once

#include <QAbstractButton>

#include <functional>

// The banner that tells how many slots wait for an answer. Stand-in for the
// catch-up views' own banner, which replaces it.
class CatchUpBannerView : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        int count = 0;
        std::function<void()> onTap;
    };

    static QString text(int count);

    explicit CatchUpBannerView(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QSize sizeHint() const override { return {320, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
};
