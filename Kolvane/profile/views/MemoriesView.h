#pragma once

#include "profile/MemoriesModel.h"

#include <QWidget>

#include <memory>

class ActivitySpinner;
class PulseLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// "What the app remembers": the memories as a list (Delete from a row's
// context menu or the Delete key, F5 to refresh), the empty and error views,
// and the "Removed." notice with Undo while a delete waits for its window.
class MemoriesView : public QWidget {
    Q_OBJECT

public:
    explicit MemoriesView(std::unique_ptr<MemoriesModel> model, QWidget* parent = nullptr);
    ~MemoriesView() override;

    MemoriesModel& model() { return *m_model; }
    QListView* list() const { return m_list; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* undoButton() const { return m_undo; }
    QWidget* toast() const { return m_toast; }
    QWidget* currentContent() const;
    PulseLabel* emptyMessage() const { return m_emptyText; }
    PulseLabel* errorMessage() const { return m_errorText; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void placeToast();
    void deleteRow(int row);

    std::unique_ptr<MemoriesModel> m_model;
    QStackedWidget* m_stack;
    ActivitySpinner* m_spinner;
    QWidget* m_spinnerPage;
    QListView* m_list;
    QWidget* m_emptyPage;
    PulseLabel* m_emptyText;
    QWidget* m_errorPage;
    PulseLabel* m_errorText;
    QPushButton* m_retry;
    QWidget* m_toast;
    QPushButton* m_undo;
};
