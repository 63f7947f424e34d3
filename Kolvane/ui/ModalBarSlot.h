#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

// What stands at one end of a modal sheet's top bar.
class ModalBarSlot {
public:
    enum class Case {
        back,
        close,
        custom,
        none
    };

    static ModalBarSlot back(std::function<void()> action);
    static ModalBarSlot close(std::function<void()> action);
    // The scaffold takes `view` over when it places it in the bar.
    static ModalBarSlot custom(QWidget* view);
    static ModalBarSlot none() { return {}; }

    Case kind() const { return m_case; }
    const std::function<void()>& action() const { return m_action; }
    QWidget* view() const { return m_view; }

    // The bar item for this slot, or nullptr for `none`: a back button (a bare
    // chevron announced as "Back"), the system-variant close button at 32, or
    // the custom view itself.
    QWidget* makeItem(QWidget* parent) const;

private:
    Case m_case = Case::none;
    std::function<void()> m_action;
    QPointer<QWidget> m_view;
};

// The back item of a modal bar: only a chevron, 17-point semibold in PulseInk.
class ModalBackButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModalBackButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
