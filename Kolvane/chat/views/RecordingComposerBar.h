#pragma once

#include <QWidget>

class ActivitySpinner;
class QLabel;
class QToolButton;
class QVariantAnimation;
class VoiceLevelBar;

// The composer while a push-to-talk recording runs, is paused or is being
// transcribed: a cancel button, a pulsing dot with the elapsed time (or
// "Transcribing…") over the live input level, and a stop button (a spinner
// while transcribing). It draws what it is given and reports the presses.
class RecordingComposerBar : public QWidget {
    Q_OBJECT

public:
    enum class BarPhase {
        recording,
        paused,
        transcribing
    };
    struct Fields {
        float level = 0;
        qint64 elapsedMs = 0;
        BarPhase phase = BarPhase::recording;
    };
    struct Display {
        QString status;      // the time, or "Transcribing…"
        QString statusValue; // what a screen reader adds to the time
        QString cancelName;
        bool showsStop = false; // else the spinner
        bool pulses = false;
        float level = 0; // what the level bar shows
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields);

    explicit RecordingComposerBar(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QToolButton* cancelButton() const { return m_cancel; }
    QToolButton* stopButton() const { return m_stop; }
    QLabel* statusLabel() const { return m_status; }
    bool pulseOn() const { return m_pulseOn; }
    qreal dotOpacity() const { return m_dotOpacity; }
    QSize sizeHint() const override { return {320, 56}; }

signals:
    void cancelRequested(); // the cancel button, after its haptic
    void stopRequested();   // the stop button, after its haptic

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Fields m_fields;
    QToolButton* m_cancel;
    QWidget* m_dot;
    QLabel* m_status;
    VoiceLevelBar* m_levelBar;
    QToolButton* m_stop;
    ActivitySpinner* m_spinner;
    QVariantAnimation* m_pulse;
    bool m_pulseOn = false;
    qreal m_dotOpacity = 0.4;
};
