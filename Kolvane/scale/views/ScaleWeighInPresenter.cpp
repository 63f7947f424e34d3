#include "scale/views/ScaleWeighInPresenter.h"

#include "scale/ScaleAutoPresentModel.h"
#include "scale/ScaleWeighInModel.h"
#include "scale/views/ScaleWeighInSheet.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QTimer>

ScaleWeighInPresenter::ScaleWeighInPresenter(
    std::unique_ptr<ScaleAutoPresentModel> model,
    std::function<std::unique_ptr<ScaleWeighInModel>()> makeModel, QWidget* parent,
    PresentSheet present, HoldBack holdBack)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_makeModel(std::move(makeModel))
    , m_present(std::move(present))
    , m_holdBack(std::move(holdBack)) {
    setObjectName(QStringLiteral("ScaleWeighInPresenter"));
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(recheckMs);
    connect(&m_recheck, &QTimer::timeout, this, &ScaleWeighInPresenter::sync);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(m_model.get(), &ScaleAutoPresentModel::changed, this, &ScaleWeighInPresenter::sync);
    sync();
}

ScaleWeighInPresenter::~ScaleWeighInPresenter() {
    if (m_sheet) {
        m_closing = true;
        delete m_sheet.data();
    }
}

void ScaleWeighInPresenter::sync() {
    const bool wanted = m_model->wanted();
    if (!wanted)
        m_recheck.stop();
    if (wanted && !m_sheet) {
        // The window is taken up with something else: the weigh-in waits
        // for it (the session goes on meanwhile).
        if (m_holdBack && m_holdBack()) {
            m_recheck.start();
            return;
        }
        m_recheck.stop();
        auto* sheet = new ScaleWeighInSheet(m_makeModel());
        if (sheet->objectName().isEmpty())
            sheet->setObjectName(QStringLiteral("ScaleWeighIn"));
        const QString name = sheet->objectName() + QStringLiteral("Sheet");
        const QSize size(420, ScaleWeighInSheet::sheetHeight);
        QWidget* host = parentWidget() ? parentWidget() : this;
        m_sheet = m_present ? m_present(sheet, name, size)
                            : SheetOverlay::install(host)->push(sheet, name, size);
        m_sheet->setWindowTitle(sheet->windowTitle());
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_sheet.clear();
            // However it was closed, the session ends.
            if (!m_closing)
                m_model->sheetClosed();
        });
        // Gone without closing (the screen it sat over was taken down): it
        // shows again wherever the window presents sheets now.
        connect(m_sheet, &QObject::destroyed, this, [this] {
            if (!m_closing)
                QTimer::singleShot(0, this, &ScaleWeighInPresenter::sync);
        });
        connect(sheet, &ScaleWeighInSheet::closeRequested, m_sheet, &QDialog::reject);
    } else if (!wanted && m_sheet) {
        // The host stops presenting it: no dismissal of its own.
        m_closing = true;
        m_sheet->reject();
        m_closing = false;
    }
}
