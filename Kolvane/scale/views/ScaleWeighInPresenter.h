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
// closed. It shows nothing of its own (it is a layer of the window).
class ScaleWeighInPresenter : public QWidget {
    Q_OBJECT

public:
    ScaleWeighInPresenter(ScaleSyncCoordinator& coordinator,
                          std::function<std::unique_ptr<ScaleWeighInModel>()> makeModel,
                          QWidget* parent = nullptr);
    ~ScaleWeighInPresenter() override;

    QDialog* sheet() const { return m_sheet; }

private:
    void sync();

    ScaleSyncCoordinator& m_coordinator;
    std::function<std::unique_ptr<ScaleWeighInModel>()> m_makeModel;
    QPointer<QDialog> m_sheet;
    bool m_closing = false;
};
