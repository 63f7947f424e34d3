#pragma once

#include "sheets/MentorSheetSectionModel.h"
#include "ui/MessageSheet.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QVBoxLayout;

// The account sheet's "MENTOR SHEET" block. It draws its model's fields,
// starts the store's flows from its buttons, asks before removing the link,
// and presents, as sheets stacked over the one it sits in, the browser wait
// while Google connects, the spreadsheet picker while a list session is open
// and the layout review while a mapping session is open; closing either of
// those ends its session.
class MentorSheetSection : public QWidget {
    Q_OBJECT

public:
    explicit MentorSheetSection(std::unique_ptr<MentorSheetSectionModel> model,
                                QWidget* parent = nullptr);
    ~MentorSheetSection() override;

    MentorSheetSectionModel& model() const { return *m_model; }

    // For tests: what is on screen.
    QAbstractButton* button(const QString& accessibleName) const;
    MessageSheet* removeAlert() const { return m_removeAlert; }
    QDialog* browserWait() const { return m_browserWait; }
    QDialog* picker() const { return m_picker; }
    QDialog* setup() const { return m_setup; }

signals:
    // "Open in Google Sheets" on the linked spreadsheet.
    void openSheetRequested(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void scheduleRebuild();
    void presentRemoveAlert(bool shown);
    void presentBrowserWait();
    void presentPicker();
    void presentSetup();
    // Presents `content` as a sheet over this section's own.
    QDialog* makeDialog(QWidget* content, const QString& name, QSize size);

    std::unique_ptr<MentorSheetSectionModel> m_model;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    MentorSheetSectionModel::Fields m_shown;
    bool m_built = false;
    // Rebuilds wait for the event loop: a button that changed the store must
    // not be deleted while it still handles its own click.
    QTimer m_rebuildTimer;
    QPointer<MessageSheet> m_removeAlert;
    QPointer<QDialog> m_removeAlertSheet;
    QPointer<QDialog> m_browserWait;
    QPointer<QDialog> m_picker;
    std::optional<QUuid> m_pickerSession;
    QPointer<QDialog> m_setup;
};
