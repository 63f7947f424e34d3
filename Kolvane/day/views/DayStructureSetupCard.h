#pragma once

#include <QWidget>

// The invitation on today's page when the day has a plan but no day
// structure: "Set up my day" asks the owner for the set-up sheet; "Not now"
// asks the owner to record the day and hide the card.
class DayStructureSetupCard : public QWidget {
    Q_OBJECT

public:
    explicit DayStructureSetupCard(QWidget* parent = nullptr);

    static QString bodyText();

    void setUp();
    void notNow();

signals:
    // "Set up my day": the owner opens the set-up sheet.
    void setUpRequested();
    // "Not now": the owner records the day and hides the card.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
};
