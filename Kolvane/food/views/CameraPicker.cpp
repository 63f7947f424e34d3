/*
 * A dialog for a build with no camera: every way of closing it ends in finishWith() with a null
 * image, which reports a cancel.
 */
#include "food/views/CameraPicker.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CameraPicker::CameraPicker(Fields fields, QWidget* parent)
    : QDialog(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CameraPicker"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("No camera is available."), this));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] { finishWith(QImage()); });
}

// m_done is set before the callback, so a re-entrant call returns. The copied fields keep the
// callback alive should it delete the picker.
void CameraPicker::finishWith(const QImage& photo) {
    if (m_done)
        return;
    m_done = true;
    const Fields fields = m_fields;
    if (!photo.isNull()) {
        if (fields.onCapture)
            fields.onCapture(photo);
    } else if (fields.onCancel) {
        fields.onCancel();
    }
}
