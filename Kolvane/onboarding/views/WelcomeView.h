#pragma once

#include <QWidget>

class OnboardingPrimaryButton;
class QAbstractButton;
class QSpacerItem;
class QVBoxLayout;

// The funnel's first screen: the brand mark, the product's promise, "Try the
// planner →" and the link for users who already have an account. In a
// regular-width window the column is capped at 420 points and centred;
// otherwise the two actions sit at the bottom.
class WelcomeView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeView(QWidget* parent = nullptr);

    OnboardingPrimaryButton* continueButton() const { return m_continue; }
    QAbstractButton* signInLink() const { return m_signIn; }
    // The window's horizontal size class is regular.
    bool isRegular() const { return m_regular; }

signals:
    void continueRequested();
    void signInRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateSizeClass();
    void fitHeadline();

    OnboardingPrimaryButton* m_continue;
    QAbstractButton* m_signIn;
    class PulseLabel* m_headline;
    QSpacerItem* m_actionsGap;
    QVBoxLayout* m_outer;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_column;
    bool m_regular = false;
};
