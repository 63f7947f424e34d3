/*
 * Binds the shared list of training types to the day's picker model. Ticks are read and written
 * through two callbacks, while added types and Done go to the model as signals. In return, the
 * model's signals replace the list's types or refresh its ticks.
 */
#include "health/views/TrainingPickerSheet.h"

#include "health/TrainingPickerModel.h"
#include "health/views/TrainingTypeListSheet.h"

#include <QPointer>
#include <QVBoxLayout>

TrainingPickerSheet::TrainingPickerSheet(TrainingPickerModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("TrainingPickerSheet"));
    // The model is not owned by this sheet and could go first. The callbacks then read an empty
    // set and drop any write.
    const QPointer<TrainingPickerModel> guard(model);
    TrainingTypeListSheet::Fields fields;
    fields.types = model->types();
    fields.selectedIds = {[guard] { return guard ? guard->selectedIds() : QSet<QString>(); },
                          [guard](const QSet<QString>& ids) {
                              if (guard)
                                  guard->setSelectedIds(ids);
                          }};
    fields.model = model->listModel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new TrainingTypeListSheet(fields, this);
    // The model schedules the save on every change of the ticks itself.
    connect(m_list, &TrainingTypeListSheet::typeAdded, model, &TrainingPickerModel::addType);
    connect(m_list, &TrainingTypeListSheet::doneRequested, model, &TrainingPickerModel::close);
    layout->addWidget(m_list);
    connect(model, &TrainingPickerModel::typesChanged, m_list,
            [this] { m_list->setTypes(m_model->types()); });
    connect(model, &TrainingPickerModel::selectedIdsChanged, m_list,
            &TrainingTypeListSheet::refresh);
}

void TrainingPickerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Called at each showing, not just the first.
    m_model->appear();
}
