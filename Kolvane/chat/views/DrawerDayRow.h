#pragma once

#include "chat/HistoryDayRow.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QVariantAnimation>

#include <memory>
#include <optional>

// One day of the drawer's history: its title, totals, weight and training,
// and whether it is the viewed day, is streaming a reply, holds an unseen
// reply or has an open meal plan. The whole row is one button: a click, or
// Return or Space on it with the keyboard, opens its day; reached with the
// keyboard, the app's focus ring is drawn around it.
class DrawerDayRow : public QAbstractButton {
    Q_OBJECT

public:
    // The markers that fade in and out when their flag changes.
    enum class Marker {
        streaming,
        unread,
        openPlan
    };
    static constexpr int markerFadeMs = 150;
    static constexpr int dotsPulseMs = 1200;

    struct Fields {
        HistoryDayRow row;
        bool isCurrent = false;
        bool isStreaming = false;
        bool isUnread = false;
        // The moment the row's day is named from ("Today", "Yesterday").
        QDateTime now;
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

    static Display derive(const Fields& fields, const QDateTime& now);

    explicit DrawerDayRow(Fields fields, QWidget* parent = nullptr);
    ~DrawerDayRow() override;
    void setFields(Fields fields);
    const Display& display() const { return m_display; }
    // The row's day key.
    const QString& day() const { return m_fields.row.threadLocalDate; }
    // How much of a marker shows: 0 hidden, 1 fully shown; between while it fades.
    qreal markerOpacity(Marker marker) const;
    // Where the streaming dots' pulse stands (0 to 1); still under reduce motion.
    qreal pulsePhase() const { return m_pulsePhase; }

    QSize sizeHint() const override;

signals:
    // The row was pressed: the row's day (its thread-local date).
    void tapped(const QString& day);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fade;
    Fade& fade(Marker marker) const;
    void follow(Marker marker, bool shown, bool animate);
    void followPulse();

    Fields m_fields;
    Display m_display;
    std::unique_ptr<Fade> m_fades[3];
    QVariantAnimation* m_pulse = nullptr;
    qreal m_pulsePhase = 0;
};
