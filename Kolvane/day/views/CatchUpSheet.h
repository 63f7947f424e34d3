#pragma once

#include "day/CatchUpSheetModel.h"
#include "day/views/CatchUpMealCard.h"
#include "day/views/CatchUpTrainingCard.h"
#include "day/views/CheckupFormSheet.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class CatchUpCardButton;
class ModalScaffold;
class PulseLabel;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class SlotUndoToast;

// What the checkup form is built from, and how.
using CheckupFormFactory =
    std::function<QWidget*(const CheckupFormSheet::Fields& fields, QWidget* parent)>;

// The catch-up sheet's body inside its modal frame ("Catch up", a close
// button, its own page stack): the progress caption, the card of the slot on
// show (or its answered line, or the end view), back and Next, the batch
// button, and the undo toast over everything. The checkup form is pushed on
// the frame's stack. The presenter puts it in a dialog and closes that in
// `dismiss`; the day is reloaded when the sheet goes.
class CatchUpSheet : public QWidget {
    Q_OBJECT

public:
    // The screens the sheet opens from its cards.
    struct Factories {
        // None: the stand-ins (a plain page; a plain dialog).
        CheckupFormFactory checkupForm;
        MealDeviationFactory deviationSheet;
        // None: the training list keeps no catalogue of its own.
        TrainingTypeListFactory trainingTypeList;
    };

    // Takes the model over.
    CatchUpSheet(std::unique_ptr<CatchUpSheetModel> model, Factories factories,
                 QWidget* parent = nullptr);
    ~CatchUpSheet() override;

    CatchUpSheetModel& model() { return *m_model; }
    ModalScaffold* scaffold() const { return m_scaffold; }
    // The card, answered line or end view on show (none with no slot).
    QWidget* shownContent() const { return m_content; }
    QString captionText() const;
    QAbstractButton* backButton() const { return m_back; }
    CatchUpCardButton* batchButton() const { return m_batch; }
    SlotUndoToast* toastView() const { return m_toast; }
    // The checkup form page while one is pushed.
    QWidget* checkupPage() const { return m_checkupPage; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void rebuildContent();
    void checkupChanged();
    void placeToast();
    // Slides the toast in from the bottom edge with a fade, or out again.
    void moveToast(bool in);
    QWidget* makeCard(const DaySlotInstance& slot);
    QWidget* makeAnsweredView(const DaySlotInstance& slot);
    QWidget* makeEndView();

    Factories m_factories;
    CatchUpSheetModel* m_model;
    ModalScaffold* m_scaffold;
    PulseLabel* m_caption;
    QScrollArea* m_scroll;
    QWidget* m_contentHost;
    QVBoxLayout* m_contentLayout;
    QWidget* m_content = nullptr;
    QWidget* m_controls;
    QAbstractButton* m_back;
    QAbstractButton* m_next;
    CatchUpCardButton* m_batch;
    SlotUndoToast* m_toast;
    QPointer<QVariantAnimation> m_toastMotion;
    bool m_toastGoingIn = false; // the direction of m_toastMotion
    QPointer<QWidget> m_checkupPage;

    // What the content was built for, so a reload keeps the card and its state.
    struct Built {
        QString slotId;
        bool answered = false;
        bool allAnswered = false;
        friend bool operator==(const Built&, const Built&) = default;
    };
    std::optional<Built> m_built;
};
