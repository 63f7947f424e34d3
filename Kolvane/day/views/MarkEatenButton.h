#pragma once

#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class ActivitySpinner;
class QPainter;

// A full-width pill that marks all planned items of a proposal as eaten and
// shows by itself how that went: idle, sending, eaten. It sends nothing: the
// owner answers markRequested(), and tells whether its request still runs,
// whether the last one failed, and whether the items are eaten already.
class MarkEatenButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Phase {
        idle,
        sending,
        eaten
    };

    struct Fields {
        bool isDisabled = false;
        bool inFlight = false;
        std::function<bool()> errorAtSettle; // asked once a request this button started settled
        bool forceEaten = false;
    };

    struct Display {
        QString text;
        QString accessibleLabel;
        ThemedColor textColor;
        ThemedColor capsule;
        bool spinner = false;
        bool checkmark = false;
        bool enabled = false;
    };

    static Display derive(Phase phase, bool isDisabled);

    explicit MarkEatenButton(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Phase phase() const { return m_phase; }
    bool armed() const { return m_armed; }
    Display display() const { return derive(m_phase, m_fields.isDisabled); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Tapped while idle and enabled; the owner may answer with new fields at once.
    void markRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tapped();
    // Settles a request this button started once the owner's inFlight is false.
    void settleIfDone();
    void apply();
    // Eases from the look on show to the next one over `ms` milliseconds.
    void easeFromCurrent(int ms);
    void paintDisplay(QPainter& painter, const Display& d, qreal opacity);

    Fields m_fields;
    Phase m_phase = Phase::idle;
    bool m_armed = false;
    ActivitySpinner* m_spinner;
    std::optional<Display> m_easedFrom;
    qreal m_ease = 1;
    QPointer<QVariantAnimation> m_easing;
};
