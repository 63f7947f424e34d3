#pragma once

#include "food/EstimateError.h"

#include <QWidget>

#include <optional>

class FoodSymbolButton;
class PulseLabel;
class QPushButton;
class QVBoxLayout;

// The warning banner of the estimate screens: the error's message, its
// action when the error has one and the banner offers it, and a close button
// when the banner can be dismissed.
class EstimateErrorBanner : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        EstimateError error = EstimateError::fromUnknown();
        bool offersAction = false; // the error's action button, when it has one
        bool dismissable = false;  // a close button
    };

    struct Display {
        QString message;
        std::optional<QString> actionTitle;
        bool hasClose = false;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const Fields& fields);

    explicit EstimateErrorBanner(Fields fields, QWidget* parent = nullptr);

    // Keeps an estimate screen's banner in step with the flow's error: put at
    // the top of `column` when an error comes, updated in place, removed when
    // it clears. Returns the banner when this call made it, for the screen to
    // connect `actionRequested` and `dismissed` (which clears the error).
    static EstimateErrorBanner* follow(EstimateErrorBanner*& banner, QVBoxLayout* column,
                                       const std::optional<EstimateError>& error);
    void setFields(Fields fields);
    Display display() const { return derive(m_fields); }

signals:
    void actionRequested(); // the error's action button
    void dismissed();       // the close button

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_message;
    QPushButton* m_action;
    FoodSymbolButton* m_close;
};
