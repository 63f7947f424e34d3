#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

class ActivitySpinner;
class LongPressGesture;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WeightHistoryListModel;
class WeightHistoryRows;

// The weigh-in history as one scrolling list under a header the embedding
// screen gives: "HISTORY" (or the last removal's error), then a row per day
// of the window that opens to its weigh-ins. A long press on a weigh-in
// starts selecting; the selection bar removes the selection. The context
// menu of a weigh-in offers "Health" (the push sheet) and "Remove". Rows are
// painted from the list model; only rows in view are drawn.
class WeightHistoryListView : public QWidget {
    Q_OBJECT

public:
    // `header` is placed above the history and scrolls with it.
    WeightHistoryListView(WeightHistoryListModel* model, QWidget* header,
                          QWidget* parent = nullptr);

    WeightHistoryListModel* model() const { return m_model; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The painted rows, for tests: the rectangle of a row in the rows widget.
    QWidget* rows() const;
    QRect rowRect(int row) const;
    QWidget* selectionBar() const { return m_bar; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* sectionTitle() const { return m_title; }
    QDialog* pushSheet() const { return m_pushDialog; }

    // Scrolls so that the row sits in the middle of the view.
    void centreOnRow(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncState();
    void presentPushSheet();
    void applyColours();
    void checkWindowEnd();

    WeightHistoryListModel* m_model;
    QScrollArea* m_scroll;
    WeightHistoryRows* m_rows;
    QLabel* m_title;
    QWidget* m_bar;
    QPushButton* m_cancel;
    QLabel* m_count;
    QPushButton* m_remove;
    ActivitySpinner* m_spinner;
    QPointer<QDialog> m_pushDialog;
    bool m_windowCheckQueued = false;
};
