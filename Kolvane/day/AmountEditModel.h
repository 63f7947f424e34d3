#pragma once

#include "day/AmountEditContext.h"
#include "day/DelayScheduler.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The amount editor of one meal entry, without widgets: the edited grams
// (stepped and clamped to 1..2000), when saving is possible, running the
// presenter's save and remove one at a time, and what the sheet says after.
// It sends nothing itself.
class AmountEditModel : public QObject {
    Q_OBJECT

public:
    using SaveAction = std::function<QCoro::Task<qint64>(qint64 grams)>;
    using RemoveAction = std::function<QCoro::Task<>()>;

    static constexpr qint64 maximumGrams = 2000;
    static constexpr qint64 goneDelayMs = 1500;

    struct Actions {
        SaveAction onSave;                 // the number of entries changed
        std::function<void()> onWrongFood; //
        RemoveAction onRemove;             // empty: the sheet offers no removal
        std::function<void()> dismiss;     // closes the sheet
    };

    // What a presenter hands the sheet: the entry, its save and its removal,
    // and what waits before a gone entry closes the sheet.
    struct Request {
        AmountEditContext context;
        SaveAction onSave;
        RemoveAction onRemove; // optional
        // A timer of the model's own when absent.
        DelayScheduler* scheduler = nullptr;
    };

    AmountEditModel(AmountEditContext context, Actions actions, DelayScheduler* scheduler,
                    QObject* parent = nullptr);
    // The sheet's model: "Wrong food?" and the end of a save or removal are
    // heard through wrongFoodRequested() and dismissRequested().
    static std::unique_ptr<AmountEditModel> forSheet(Request request);
    ~AmountEditModel() override;

    // 5 below 100 g, 10 up to 500 g, 25 above.
    static qint64 stepSize(qint64 amount);
    // What an edit of the field leaves: its numerals (Unicode numeric
    // characters) read as a base-10 number, capped at 2000; 0 for none or for
    // numerals that do not read as one.
    static qint64 amountFromText(const QString& text);
    // The save failure's line: `rejected` for a 400 from the server,
    // otherwise the connection line.
    static QString saveErrorMessage(const std::exception& error, const QString& rejected);

    const AmountEditContext& context() const { return m_context; }
    qint64 amount() const { return m_amount; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool goneNotice() const { return m_goneNotice; }
    bool showRemoveConfirm() const { return m_showRemoveConfirm; }
    bool canRemove() const { return bool(m_actions.onRemove); }

    bool canSave() const;
    bool canDecrement() const { return m_amount >= 2 && !m_busy; }
    bool canIncrement() const { return m_amount < maximumGrams && !m_busy; }
    // The field's text: empty for 0.
    QString amountText() const;
    // "150 grams"
    QString accessibilityValue() const;

    void setAmountText(const QString& text);
    void increment();
    void decrement();
    void wrongFood();
    void askRemove();
    void cancelRemove();

    OwnedTask save();
    // After the user confirmed.
    OwnedTask remove();

signals:
    void changed();
    // "Wrong food?": the presenter decides what follows.
    void wrongFoodRequested();
    // The save or the removal is done: the sheet closes.
    void dismissRequested();

private:
    void setAmount(qint64 amount);
    void dismiss();

    AmountEditContext m_context;
    Actions m_actions;
    // Outlives the gone-entry ticket, which the destructor cancels.
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler;
    std::optional<DelayScheduler::Ticket> m_goneTicket;
    qint64 m_amount;
    bool m_busy = false;
    std::optional<QString> m_errorText;
    bool m_goneNotice = false;
    bool m_showRemoveConfirm = false;
};
