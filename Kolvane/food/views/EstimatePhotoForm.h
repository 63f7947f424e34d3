#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class EstimateFlowModel;

// The photo mode of the estimate input: a tile that picks one photo from
// the user's files, or the picked photo with a button that removes it.
class EstimatePhotoForm : public QWidget {
    Q_OBJECT

public:
    // Asks the user for one image; a null image when nothing usable came.
    using PickPhoto = std::function<QImage(QWidget* parent)>;

    EstimatePhotoForm(EstimateFlowModel* model, PickPhoto pickPhoto, QWidget* parent = nullptr);

    // A file dialog for one image, decoded with its orientation applied.
    static QImage pickFromFiles(QWidget* parent);

private:
    void refresh();

    EstimateFlowModel* m_model;
    PickPhoto m_pickPhoto;
    QWidget* m_tile;
    QWidget* m_preview;
};
