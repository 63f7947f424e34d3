#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class ScaleAutoPresentModel;
class ScaleWeighInModel;

// Presents the weigh-in sheet by itself while its model wants it (a live
// weigh-in that nothing suppresses), and tells the model when the sheet is
// closed, which ends the session. It shows nothing of its own (it is a layer of the window): the
// sheet goes to the window's own sheet presenter, as every sheet does. A
// weigh-in that arrives while the window is taken up with something else
// (another sheet, a recording, a notice: what `holdBack` says) waits, and
// opens once that is gone, so that its scrim never takes a click meant for
// another control.
class ScaleWeighInPresenter : public QWidget {
    Q_OBJECT

public:
    // Shows `sheet` as a sheet of the window and returns the panel it sits in.
    using PresentSheet =
        std::function<QDialog*(QWidget* sheet, const QString& objectName, QSize preferred)>;

    // Whether the window is taken up with something the sheet must not
    // cover now; asked again every `recheckMs` while it is.
    using HoldBack = std::function<bool()>;
    static constexpr int recheckMs = 200;

    // Without `present`, the sheet is a panel over the parent's sheet layer.
    ScaleWeighInPresenter(std::unique_ptr<ScaleAutoPresentModel> model,
                          std::function<std::unique_ptr<ScaleWeighInModel>()> makeModel,
                          QWidget* parent = nullptr, PresentSheet present = {},
                          HoldBack holdBack = {});
    ~ScaleWeighInPresenter() override;

    QDialog* sheet() const { return m_sheet; }
    // Whether a weigh-in waits for the window to be free.
    bool waiting() const { return m_recheck.isActive(); }

private:
    void sync();

    std::unique_ptr<ScaleAutoPresentModel> m_model;
    std::function<std::unique_ptr<ScaleWeighInModel>()> m_makeModel;
    PresentSheet m_present;
    HoldBack m_holdBack;
    QTimer m_recheck;
    QPointer<QDialog> m_sheet;
    bool m_closing = false;
};
