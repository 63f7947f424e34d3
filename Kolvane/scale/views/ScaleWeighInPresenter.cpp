#include "scale/views/ScaleWeighInPresenter.h"

#include "scale/ScaleSyncCoordinator.h"
#include "scale/ScaleWeighInModel.h"
#include "scale/views/ScaleViewPieces.h"
#include "scale/views/ScaleWeighInSheet.h"

#include <QDialog>

ScaleWeighInPresenter::ScaleWeighInPresenter(
    ScaleSyncCoordinator& coordinator,
    std::function<std::unique_ptr<ScaleWeighInModel>()> makeModel, QWidget* parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
    , m_makeModel(std::move(makeModel)) {
    setObjectName(QStringLiteral("ScaleWeighInPresenter"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(&coordinator, &ScaleSyncCoordinator::activeWeighInChanged, this,
            &ScaleWeighInPresenter::sync);
    connect(&coordinator, &ScaleSyncCoordinator::autoPresentSuppressedChanged, this,
            &ScaleWeighInPresenter::sync);
    sync();
}

ScaleWeighInPresenter::~ScaleWeighInPresenter() {
    if (m_sheet) {
        m_closing = true;
        delete m_sheet.data();
    }
}

void ScaleWeighInPresenter::sync() {
    const bool wanted =
        m_coordinator.activeWeighIn().has_value() && !m_coordinator.autoPresentSuppressed();
    if (wanted && !m_sheet) {
        auto* sheet = new ScaleWeighInSheet(m_makeModel());
        m_sheet = presentScaleSheet(sheet, parentWidget() ? parentWidget() : this,
                                    QSize(420, ScaleWeighInSheet::sheetHeight));
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_sheet.clear();
            // However it was closed, the session ends.
            if (!m_closing)
                m_coordinator.dismissSession();
        });
        connect(sheet, &ScaleWeighInSheet::closeRequested, m_sheet, &QDialog::reject);
    } else if (!wanted && m_sheet) {
        // The host stops presenting it: no dismissal of its own.
        m_closing = true;
        m_sheet->reject();
        m_closing = false;
    }
}
