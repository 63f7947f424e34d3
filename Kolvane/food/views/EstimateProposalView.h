#pragma once

#include "food/EstimateProposalModel.h"
#include "ui/MessageSheet.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class EstimateBarButton;
class EstimateErrorBanner;
class EstimateNumberField;
class EstimateSegmentedPicker;
class QAbstractButton;
class QPlainTextEdit;
class QPropertyAnimation;
class QVBoxLayout;

// The review step of the food-estimate flow: the proposal (name, badges,
// macros, assumptions, calorie note, possible duplicates), the corrections
// section and the log bar with the meal picker.
class EstimateProposalView : public QWidget {
    Q_OBJECT

public:
    explicit EstimateProposalView(std::unique_ptr<EstimateProposalModel> model,
                                  QWidget* parent = nullptr);
    ~EstimateProposalView() override;

    EstimateProposalModel& model() const { return *m_model; }
    EstimateBarButton* logButton() const { return m_logButton; }
    EstimateBarButton* updateButton() const { return m_updateButton; }
    MessageSheet* dupDialog() const { return m_dupDialog; }
    EstimateNumberField* correctionField(EstimateProposalModel::Edit field) const;

    // "Update estimate" / "Updating", "Log this estimate" / "Logging".
    static QString updateTitle(bool submitting);
    static QString logTitle(bool confirming);
    // The calorie-balance note, each figure whole or a dash.
    static QString kcalNote(const EstimateKcalBalanceWarning& warning);

signals:
    // The flow should close (a banner's action, or a duplicate was logged).
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshBanner();
    void rebuildProposal();
    void refreshCorrections();
    void refreshButtons();
    void showDupPrompt();
    void fold(bool open);

    std::unique_ptr<EstimateProposalModel> m_model;
    QVBoxLayout* m_content;
    EstimateErrorBanner* m_banner = nullptr;
    QWidget* m_proposalSections = nullptr;
    QWidget* m_correctionsBody;
    QWidget* m_corrections;
    QAbstractButton* m_correctionsHeader;
    QList<EstimateNumberField*> m_correctionFields;
    QPlainTextEdit* m_note;
    EstimateBarButton* m_updateButton;
    EstimateSegmentedPicker* m_mealPicker;
    EstimateBarButton* m_logButton;
    QPointer<MessageSheet> m_dupDialog;
    QPointer<QDialog> m_dupSheet;
    QPointer<QPropertyAnimation> m_fold;
    bool m_foldNext = false;
};
