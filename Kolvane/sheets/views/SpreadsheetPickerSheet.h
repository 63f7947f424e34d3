#pragma once

#include "sheets/SpreadsheetPickerModel.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QAbstractButton;

// The sheet in which the user picks the coach's spreadsheet from Drive:
// "Pick spreadsheet" over a search field, the list (or its loading, empty and
// failure forms) and a close button. It reports the choice and the close; the
// presenter decides.
class SpreadsheetPickerSheet : public QWidget {
    Q_OBJECT

public:
    explicit SpreadsheetPickerSheet(std::unique_ptr<SpreadsheetPickerModel> model,
                                    QWidget* parent = nullptr);
    ~SpreadsheetPickerSheet() override;

    SpreadsheetPickerModel& model() const { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* closeButton() const { return m_close; }
    // The row of a file, for tests.
    QAbstractButton* row(const QString& fileId) const;

signals:
    void picked(const QString& fileId, const QString& fileName);
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::unique_ptr<SpreadsheetPickerModel> m_model;
    QLineEdit* m_search = nullptr;
    QAbstractButton* m_close = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_content = nullptr;
    SpreadsheetPickerModel::Fields m_shown;
    bool m_built = false;
};
