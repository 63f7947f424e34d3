#pragma once

#include "sheets/MentorSheetSetupModel.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// The layout review ("Set up sync"): the sheet's name, then the analysing
// view, the failure with "Try again", or the six questions with their
// confidence tags, the custom checkup fields, the hint with Reanalyze and
// "Looks right, activate sync". It draws its model and hands every
// correction to it; Cancel asks the presenter to close it.
class MentorSheetSetupSheet : public QWidget {
    Q_OBJECT

public:
    explicit MentorSheetSetupSheet(std::unique_ptr<MentorSheetSetupModel> model,
                                   QWidget* parent = nullptr);
    ~MentorSheetSetupSheet() override;

    MentorSheetSetupModel& model() const { return *m_model; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The question card with this scroll anchor ("section-dateColumn", ...).
    QWidget* card(const QString& anchor) const;
    // A button of the form by its accessible name, for tests.
    QAbstractButton* button(const QString& accessibleName) const;
    // Builds again now, without waiting for the event loop.
    void rebuildNow();

signals:
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void settleScroll();
    void scrollTo(const QString& anchor);
    QWidget* buildLoaded(const MentorSheetSetupModel::Fields& fields);
    QWidget* questionBody(const MentorSheetSetupModel::Fields& fields,
                          MentorSheetSetupModel::ConfidenceField field);
    QWidget* customFieldsCard(const MentorSheetSetupModel::Fields& fields);
    QWidget* hintBlock(const MentorSheetSetupModel::Fields& fields);

    std::unique_ptr<MentorSheetSetupModel> m_model;
    QAbstractButton* m_cancel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_phase = nullptr;
    MentorSheetSetupModel::Fields m_shown;
    bool m_built = false;
    QTimer m_rebuildTimer;
};
