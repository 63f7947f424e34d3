#pragma once

#include "ui/MessageSheet.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class CloseCircleButton;
class QAbstractButton;
class QStackedLayout;
class QVBoxLayout;
class PulseLabel;
class ScalePairingModel;

// The sheet through which a scale is added: what the radio allows, the
// scales heard nearby and, on request, the other devices; a pick asks for a
// name, then the scale is created and bound and the sheet asks to close.
class ScalePairingView : public QWidget {
    Q_OBJECT

public:
    explicit ScalePairingView(std::unique_ptr<ScalePairingModel> model, QWidget* parent = nullptr);
    ~ScalePairingView() override;

    ScalePairingModel& model() const { return *m_model; }
    CloseCircleButton* closeButton() const { return m_close; }
    // What the content area shows: "spinner", "message" or "list".
    QString page() const;
    QString messageTitle() const;
    QList<QAbstractButton*> scaleRows() const { return m_scaleRows; }
    QList<QAbstractButton*> deviceRows() const { return m_deviceRows; }
    QAbstractButton* moreDevicesButton() const { return m_moreButton; }
    QString emptyScalesText() const;
    // The naming alert while it shows.
    MessageSheet* namingAlert() const { return m_alert; }
    // The sheet the naming prompt shows in, stacked over the pairing sheet.
    QDialog* namingSheet() const { return m_alertSheet; }

signals:
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildLists();
    void syncAlert();

    std::unique_ptr<ScalePairingModel> m_model;
    CloseCircleButton* m_close = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_messagePage = nullptr;
    QWidget* m_listPage = nullptr;
    class ScaleSymbol* m_messageSymbol = nullptr;
    PulseLabel* m_messageTitle = nullptr;
    PulseLabel* m_messageText = nullptr;
    QVBoxLayout* m_scalesLayout = nullptr;
    PulseLabel* m_searching = nullptr;
    QAbstractButton* m_moreButton = nullptr;
    QWidget* m_devicesBox = nullptr;
    QVBoxLayout* m_devicesLayout = nullptr;
    QList<QAbstractButton*> m_scaleRows;
    QList<QAbstractButton*> m_deviceRows;
    QList<QWidget*> m_rowWidgets;
    QPointer<MessageSheet> m_alert;
    QPointer<QDialog> m_alertSheet;
    bool m_showAllDevices = false;
};
