#pragma once

#include <QWidget>

#include <functional>

class QTimer;
class QToolButton;

// The composer while a push-to-talk recording runs or is transcribed: a red
// dot that pulses while recording, the elapsed time as "mm:ss", a cancel
// control and a stop control ("Transcribing" in its place while the
// recording is transcribed).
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
        std::function<void()> onCancel;
        std::function<void()> onStop;
    };
    struct Display {
        QString elapsed;
        QString cancelName;
        bool showsStop = false;
        bool pulses = false;
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields);

    explicit RecordingComposerBar(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QToolButton* cancelButton() const { return m_cancel; }
    QToolButton* stopButton() const { return m_stop; }
    QSize sizeHint() const override { return {320, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    Fields m_fields;
    QToolButton* m_cancel;
    QToolButton* m_stop;
    QTimer* m_pulse;
    bool m_pulseOn = true;
};
