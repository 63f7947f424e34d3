#pragma once

#include "chat/GenderSelectModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class CloseCircleButton;
class QAbstractButton;
class QLabel;

// The sheet in which the user picks the body gauge's artwork: "Male",
// "Female" or "Prefer not to say". A tap saves at once; the sheet stays open
// and cannot be closed while a save runs.
class GenderSelectSheet : public QWidget {
    Q_OBJECT

public:
    // The sheet owns its model.
    explicit GenderSelectSheet(std::unique_ptr<GenderSelectModel> model, QWidget* parent = nullptr);

    GenderSelectModel& model() { return *m_model; }
    QAbstractButton* row(GenderChoice choice) const;
    CloseCircleButton* closeButton() const { return m_close; }
    QLabel* errorLine() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    GenderSelectModel* m_model;
    QList<QAbstractButton*> m_rows;
    CloseCircleButton* m_close;
    QLabel* m_error;
};
