#pragma once

#include "app/state/ChatDrawerModel.h"
#include "chat/views/DrawerDayRow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BodyGauge;
class DrawerDayRow;
class PulseLabel;
#include <QFrame>
class QLabel;
class QLayout;
class QVBoxLayout;

// The chat shell's side panel: brand and account, the week button and the
// streak badge, the day history with its plan-a-future-day entry, and a
// footer with the build text and the theme control.
class ChatDrawerView : public QWidget {
    Q_OBJECT

public:
    // The view owns its model.
    explicit ChatDrawerView(std::unique_ptr<ChatDrawerModel> model, QWidget* parent = nullptr);

    ChatDrawerModel& model() { return *m_model; }
    QWidget* accountButton() const { return m_account; }
    QWidget* streakBadge() const { return m_streak; }
    QWidget* themeButton() const { return m_theme; }
    QWidget* gaugeCard() const { return m_gaugeCard; }
    QList<DrawerDayRow*> rows() const;
    void openStreakPopover();
    void openPlanAhead();
    // The gender sheet behind the body gauge.
    void openGenderSheet();
    QWidget* genderButton() const { return m_genderButton; }
    QPointer<QWidget> genderSheet() const { return m_genderSheet; }
    QWidget* sheetSyncLine() const { return m_sheetSync; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    DrawerDayRow::Fields rowFields(int index) const;
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRow(int from, int to);
    void updateRows(int first, int last);
    void resetRows();
    void recolorRows();
    void refreshGaugeCard();
    void fitGauge();
    void openIconAlert();

    ChatDrawerModel* m_model;
    QWidget* m_account;
    QWidget* m_week;
    QWidget* m_streak;
    QWidget* m_planAhead;
    QWidget* m_theme;
    QLabel* m_version;
    QWidget* m_gaugeCard;
    BodyGauge* m_gauge;
    QWidget* m_gaugeSquare;
    int m_gaugeSide = 128;
    QWidget* m_history;
    QLayout* m_historyHeader;
    QWidget* m_iconBadge;
    QWidget* m_genderButton;
    QPointer<QWidget> m_genderSheet;
    QWidget* m_sheetSync;
    PulseLabel* m_gaugeFigures;
    PulseLabel* m_gaugeTitle;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rowsLayout;
    QPointer<QFrame> m_popover;
};
