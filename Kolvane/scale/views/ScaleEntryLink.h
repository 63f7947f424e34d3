#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <memory>

class ScaleEntryLinkModel;

// "Use scale" where a weight is entered: opens the pairing sheet while no
// scale is bound, else the weigh-in sheet; the host hears of each recorded
// weight through the model's callback.
class ScaleEntryLink : public QAbstractButton {
    Q_OBJECT

public:
    ScaleEntryLink(std::unique_ptr<ScaleEntryLinkModel> model, bool compact,
                   QWidget* parent = nullptr);
    ~ScaleEntryLink() override;

    ScaleEntryLinkModel& model() const { return *m_model; }
    bool compact() const { return m_compact; }
    QDialog* sheet() const { return m_sheet; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFlow();

    std::unique_ptr<ScaleEntryLinkModel> m_model;
    bool m_compact;
    QPointer<QDialog> m_sheet;
};
