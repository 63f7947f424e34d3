#pragma once

#include "food/EstimateError.h"

#include <QWidget>

#include <functional>
#include <optional>

class EstimateFoodStore;
class FoodSymbolButton;
class PulseLabel;
class QPushButton;
class QVBoxLayout;

// The warning banner of the estimate screens: the error's message, its
// action when the error has one and an action is given, and a close button
// when a dismiss action is given.
class EstimateErrorBanner : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        EstimateError error = EstimateError::fromUnknown();
        std::function<void()> onAction;
        std::function<void()> onDismiss;
    };

    struct Display {
        QString message;
        std::optional<QString> actionTitle;
        bool hasClose = false;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const Fields& fields);

    explicit EstimateErrorBanner(Fields fields, QWidget* parent = nullptr);

    // Keeps an estimate screen's banner in step with the store's error: put
    // at the top of `column` when an error comes, updated in place, removed
    // when it clears. Closing clears the store's error; the error's action
    // runs `onAction`.
    static void follow(EstimateErrorBanner*& banner, QVBoxLayout* column, EstimateFoodStore& store,
                       std::function<void()> onAction);
    void setFields(Fields fields);
    Display display() const { return derive(m_fields); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_message;
    QPushButton* m_action;
    FoodSymbolButton* m_close;
};
