/*
 * Shows the card for a finished day: a title with the streak, a sentence on the targets hit, and
 * the repeat-tomorrow card. The fields are fixed at construction. Each time the card is shown it
 * reports to its model, and the model's celebrateChanged signal puts up or removes an overlay
 * above the content. The request to plan tomorrow is passed on as the card's own signal.
 */
#include "day/views/DayCompleteCard.h"

#include "day/views/DayCompleteCelebration.h"
#include "day/views/DayPainting.h"
#include "day/views/RepeatTomorrowCard.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The bolt in front of the title, green while there is a streak.
class Bolt : public QWidget {
public:
    Bolt(bool lit, QWidget* parent)
        : QWidget(parent)
        , m_lit(lit) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        TemplateImage::paint(
            painter, TemplateImage::symbolPath(QStringLiteral("bolt.fill")), rect(),
            PulsePalette::color(m_lit ? PulseColor::PulseGood : PulseColor::PulseInkMute));
    }

private:
    bool m_lit;
};

} // namespace

DayCompleteCard::DayCompleteCard(Fields fields, std::unique_ptr<DayCompleteModel> model,
                                 std::unique_ptr<RepeatTomorrowModel> repeat, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_model(model.release()) {
    setObjectName(QStringLiteral("DayCompleteCard"));
    // The model was released from its unique_ptr in the initialiser list; from here on the card
    // owns it as a child.
    m_model->setParent(this);
    const qint64 streak = m_fields.streak.current;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    // One threshold governs the bolt and the count: a streak of 0 gives a muted bolt and no
    // number, a streak of 3 a green bolt followed by "3 in a row."
    title->addWidget(new Bolt(streak >= 1, this));
    title->addWidget(
        PulseLabel::label(tr("Day settled."), PulseFont::bold22(), PulseColor::PulseInk, this));
    title->addStretch(1);
    if (streak >= 1) {
        title->addWidget(PulseLabel::label(QString::number(streak), PulseFont::digitsHeavy22(),
                                           PulseColor::PulseGood, this));
        title->addWidget(PulseLabel::label(tr("in a row."), PulseFont::regular14(),
                                           PulseColor::PulseInkSoft, this));
    }
    layout->addLayout(title);
    layout->addWidget(PulseLabel::label(DayCompleteModel::targetsSentence(m_fields.targetsHit),
                                        PulseFont::regular14(), PulseColor::PulseInkSoft, this,
                                        true));
    m_repeat = new RepeatTomorrowCard(std::move(repeat), this);
    connect(m_repeat, &RepeatTomorrowCard::planTomorrowRequested, this,
            &DayCompleteCard::planTomorrowRequested);
    layout->addSpacing(4);
    layout->addWidget(m_repeat);
    setAccessibleName(DayCompleteModel::accessibleLabel(streak, m_fields.targetsHit));
    Appearance::current().followColorScheme(this);
    connect(m_model, &DayCompleteModel::celebrateChanged, this, &DayCompleteCard::celebrateChanged);
}

// Runs on every show, not just the first, so the model may hear of the same date more than once
// and decides itself whether to celebrate. Reduced motion is read at that moment, so a changed
// setting counts from the next show.
void DayCompleteCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared(m_fields.date, Appearance::current().reduceMotion());
}

void DayCompleteCard::celebrateChanged(bool celebrate) {
    if (celebrate) {
        // A second request while the overlay is still up reuses it and starts it again.
        if (!m_celebration)
            m_celebration = new DayCompleteCelebration(this);
        // The overlay is in no layout, so it is sized by hand to cover the card, here and in
        // resizeEvent().
        m_celebration->setGeometry(rect());
        m_celebration->show();
        m_celebration->raise();
        m_celebration->start();
    } else if (m_celebration) {
        m_celebration->deleteLater();
        // Cleared at once, although the overlay is deleted later, so resizeEvent() leaves it alone
        // and the next celebration gets a new one.
        m_celebration = nullptr;
    }
}

void DayCompleteCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_celebration)
        m_celebration->setGeometry(rect());
}

void DayCompleteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 16, PulseColor::PulseSurface, PulseColor::PulseLine);
}
