#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ScaleSyncCoordinator;
class ScaleWeighInModel;

// Presents the weigh-in sheet by itself while the coordinator has a live
// weigh-in and nothing suppresses it, and ends the session when the sheet is
// closed. It shows nothing of its own (it is a layer of the window): the
// sheet goes to the window's own sheet presenter, as every sheet does.
class ScaleWeighInPresenter : public QWidget {
    Q_OBJECT

public:
    // Shows `sheet` as a sheet of the window and returns the panel it sits in.
    using PresentSheet =
        std::function<QDialog*(QWidget* sheet, const QString& objectName, QSize preferred)>;

    // Without `present`, the sheet is a panel over the parent's sheet layer.
    ScaleWeighInPresenter(ScaleSyncCoordinator& coordinator,
                          std::function<std::unique_ptr<ScaleWeighInModel>()> makeModel,
                          QWidget* parent = nullptr, PresentSheet present = {});
    ~ScaleWeighInPresenter() override;

    QDialog* sheet() const { return m_sheet; }

private:
    void sync();

    ScaleSyncCoordinator& m_coordinator;
    std::function<std::unique_ptr<ScaleWeighInModel>()> m_makeModel;
    PresentSheet m_present;
    QPointer<QDialog> m_sheet;
    bool m_closing = false;
};
