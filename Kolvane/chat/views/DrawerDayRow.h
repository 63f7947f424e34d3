#pragma once

#include "chat/ChatHistoryStore.h"
#include "ui/PulsePalette.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

// One day of the drawer's history: its title, totals, weight and training,
// and whether it is the viewed day, is streaming a reply, holds an unseen
// reply or has an open meal plan. The whole row is one button.
class DrawerDayRow : public QWidget {
public:
    struct Fields {
        ChatHistoryStore::DayRow row;
        bool isCurrent = false;
        bool isStreaming = false;
        bool isUnread = false;
        std::function<void()> onTap;
    };

    struct Display {
        QString title;
        ThemedColor titleColor;
        std::optional<QString> protein; // "121p"
        std::optional<QString> fat;
        std::optional<QString> carbs;
        std::optional<QString> kcal; // "1850 kcal"
        bool showsStreamingDots = false;
        bool showsUnreadDot = false;
        bool showsOpenPlan = false;
        bool showsHitDot = false;
        ThemedColor hitColor;
        std::optional<QString> weight;   // "72.4 kg"
        std::optional<QString> training; // "Run · Lift"
        bool showsSecondLine = false;
        ThemedColor background;
        QString accessibleName;

        bool operator==(const Display&) const = default;
    };

    static Display derive(const Fields& fields,
                          const QDateTime& now = QDateTime::currentDateTime());

    explicit DrawerDayRow(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Display& display() const { return m_display; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Fields m_fields;
    Display m_display;
};
