#pragma once

#include "ui/MessageSheet.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QMenu;
class QVBoxLayout;
class PulseLabel;
class ScalesSectionModel;

// The "SCALES" block of the account sheet: one row per scale with its
// capability chips and a menu to rename or remove it, "Add a scale" (which
// opens the pairing sheet), and a hint while there is no scale.
class ScalesSection : public QWidget {
    Q_OBJECT

public:
    explicit ScalesSection(std::unique_ptr<ScalesSectionModel> model, QWidget* parent = nullptr);
    ~ScalesSection() override;

    ScalesSectionModel& model() const { return *m_model; }
    QAbstractButton* addButton() const { return m_add; }
    PulseLabel* hint() const { return m_hint; }
    // Row titles and each row's chip texts, in order.
    QStringList rowTitles() const;
    QStringList rowChips(int row) const;
    QMenu* rowMenu(int row) const;
    // The rename and remove alerts while they show.
    MessageSheet* renameAlert() const { return m_rename; }
    MessageSheet* removeAlert() const { return m_remove; }

    void openRename(const QString& id);
    void openRemove(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void openPairing();

    std::unique_ptr<ScalesSectionModel> m_model;
    QVBoxLayout* m_rowsLayout = nullptr;
    QAbstractButton* m_add = nullptr;
    PulseLabel* m_hint = nullptr;
    struct Row {
        QWidget* widget;
        PulseLabel* title;
        QList<PulseLabel*> chips;
        QMenu* menu;
    };
    QList<Row> m_rows;
    QPointer<QDialog> m_pairing;
    QPointer<MessageSheet> m_rename;
    QPointer<MessageSheet> m_remove;
    QPointer<QDialog> m_renameSheet;
    QPointer<QDialog> m_removeSheet;
};
