#pragma once

#include <QWidget>

class CheckupFieldConfigModel;
class PulseLabel;
class QAbstractButton;
class QListWidget;
class QPushButton;

// The checkup field editor: drag a field to reorder it, pick its slot with
// the Morning / Evening / Both chips, and "Save fields" sends them together.
class CheckupFieldConfigView : public QWidget {
    Q_OBJECT

public:
    explicit CheckupFieldConfigView(CheckupFieldConfigModel* model, QWidget* parent = nullptr);

    CheckupFieldConfigModel* model() const { return m_model; }
    // A "Save fields" is on the wire: the host keeps the editor open.
    bool busy() const;

    QListWidget* list() const { return m_list; }
    QPushButton* saveButton() const { return m_save; }
    QString errorText() const;
    // Shows the close button in the title row (for a host that has a close
    // action of its own); hidden unless asked for.
    void setCloseButtonShown(bool shown);
    QAbstractButton* closeButton() const { return m_close; }

signals:
    // The fields were saved; the host closes the editor.
    void dismissRequested();
    // The close button: the host closes what it hosts the editor in.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void applyState();

    CheckupFieldConfigModel* m_model;
    QListWidget* m_list;
    PulseLabel* m_empty;
    PulseLabel* m_error;
    QPushButton* m_save;
    QAbstractButton* m_close;
};
