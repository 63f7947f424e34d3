#pragma once

#include "onboarding/views/FunnelScrollScreen.h"

#include <QList>
#include <QString>
#include <QUuid>

class OnboardingPrimaryButton;

// A user's testimonial on the story screen.
struct Testimonial {
    QUuid id;
    QString firstName;
    QString city;
    QString quote;
    QString imageName; // an image of the onboarding's artwork; a lettered circle without one
};

// The story screen: why the app was built, the founder's transformation in
// three portraits, the founder's story and, when there are any,
// testimonials; "See if it's for you  →" stays pinned at the bottom. Each
// time it is shown it emits `seen()`.
class WeLivedThisView : public FunnelScrollScreen {
    Q_OBJECT

public:
    struct Fields {
        QList<Testimonial> testimonials;
        QString founderQuote;
    };

    // The founder's story as the funnel tells it.
    static QString founderStory();

    explicit WeLivedThisView(Fields fields, QWidget* parent = nullptr);

    OnboardingPrimaryButton* continueButton() const { return m_continue; }
    // The testimonial section is shown (divider, eyebrow and cards).
    bool showsTestimonials() const { return m_showsTestimonials; }

signals:
    void continueRequested();
    void seen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Fields m_fields;
    OnboardingPrimaryButton* m_continue;
    bool m_showsTestimonials = false;
};
