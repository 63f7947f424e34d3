#pragma once

#include "day/DayScreens.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CheckupFormModel;
class CheckupFormRow;
class DayStateStore;
class QAbstractButton;
class PulseLabel;
class QPushButton;
class QVBoxLayout;

// The day's checkup form: the weight row and the slot's fields, each change
// saved 0.8 s after the last one, the save status with Retry, a link offer
// for fields that look like training and, in catch-up, the footer that marks
// the day's checkup complete or skips it. Closing saves once more; the model
// finishes that save after the page is gone.
class CheckupFormSheet : public QWidget {
    Q_OBJECT

public:
    // In catch-up the close button emits closeRequested() rather than closing the window.
    struct CatchUpConfig {
        std::function<QCoro::Task<>()> onSkip;
        std::function<void()> onComplete;
    };

    struct Fields {
        QString date; // day key
        std::optional<QString> slotKey;
        std::optional<QString> slotName;
        std::function<void()> onSaved;
        std::optional<CatchUpConfig> catchUp;
        // Makes the link that takes the weight from a scale, given what to do
        // with each weight it reports; none shows no link.
        std::function<QWidget*(std::function<void(double)> onWeightSaved)> scaleEntry = {};
    };

    // Without a model the form has nothing to show: the page says the checkup
    // is not available, and offers close (and, in catch-up, skip).
    explicit CheckupFormSheet(Fields fields, QWidget* parent = nullptr);
    // Takes the model over: closing the page saves and releases it.
    CheckupFormSheet(Fields fields, CheckupFormModel* model, QWidget* parent = nullptr);
    ~CheckupFormSheet() override;

    // Builds pages over the day of `dayState`, each with a model of its own
    // from `screens` (none there: the page says the checkup is not available).
    // The form takes the shared store itself, not its day: it reads the
    // day's weight, training and checkup as they are now and loads the day
    // again once its answers are saved.
    static std::function<QWidget*(const Fields&, QWidget*)> factory(DayScreens screens,
                                                                    DayStateStore* dayState);

    const Fields& fields() const { return m_fields; }
    CheckupFormModel* model() const;
    bool busy() const;
    QAbstractButton* closeButton() const { return m_close; }
    // The catch-up footer: "Mark as complete" or "Skip today".
    QAbstractButton* skipButton() const;
    QAbstractButton* retryButton() const;
    CheckupFormRow* row(const QString& key) const;
    QString statusText() const;

signals:
    // Close was pressed in catch-up: the flow takes the page away.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void buildRows();
    void refreshValues();
    void applyStatus();
    void applyFooter();
    void closeForm();
    void footerTapped();
    void openLinkPicker(const QString& fieldKey);
    void openFieldConfig();

    Fields m_fields;
    QPointer<CheckupFormModel> m_model;
    // Shared with a running skip, which may outlive the page (no model).
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_rows = nullptr;
    QWidget* m_status = nullptr;
    PulseLabel* m_statusIcon = nullptr;
    PulseLabel* m_statusText = nullptr;
    QPushButton* m_retry = nullptr;
    QAbstractButton* m_close = nullptr;
    QPushButton* m_footer = nullptr;
    QPushButton* m_configure = nullptr;
    QPointer<QWidget> m_editor;
    QList<QString> m_builtKeys;
    bool m_builtAvailable = false;
    bool m_built = false;
};
