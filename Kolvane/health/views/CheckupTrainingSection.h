#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class CheckupTrainingSectionModel;
class QPushButton;
class QVBoxLayout;

// The checkup form's TRAINING block: the day's training as tokens with
// "Edit", or "Log training" when there is none; either opens the list of
// training types, whose ticks the model saves.
class CheckupTrainingSection : public QWidget {
    Q_OBJECT

public:
    explicit CheckupTrainingSection(CheckupTrainingSectionModel* model, QWidget* parent = nullptr);

    // Redraws from the day's training as the model reads it now.
    void refresh();

    QPushButton* editButton() const { return m_edit; }
    QPushButton* logButton() const { return m_log; }
    QStringList tokens() const;
    QDialog* picker() const { return m_picker; }

    // Presents the list of training types over `parent`, bound to the
    // model's ticks; the dialog deletes itself when it closes.
    static QDialog* presentList(CheckupTrainingSectionModel* model, QWidget* parent);

private:
    void applyBusy();
    void presentPicker();

    CheckupTrainingSectionModel* m_model;
    QPushButton* m_edit;
    QPushButton* m_log;
    QWidget* m_tokens;
    QPointer<QDialog> m_picker;
};
