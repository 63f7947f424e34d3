/*
 * Lists training types with check boxes and writes each tick straight into the selection its owner
 * keeps. The constructor filters the types, ticks those already selected and only then listens for
 * changes. After that, rowChanged() brings the owner's set into line with the box and reports the
 * change.
 */
#include "day/views/TrainingTypeListSheet.h"

#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Keeps the given order. Whole strings are compared: "cardio" keeps "Cardio" but drops "Cardio
// mix".
QList<TrainingTypeItem> TrainingTypeListSheet::listedTypes(const Fields& fields) {
    if (!fields.restrictToCategory)
        return fields.types;
    QList<TrainingTypeItem> listed;
    for (const TrainingTypeItem& type : fields.types) {
        if (type.category.value_or(QString()).compare(*fields.restrictToCategory,
                                                      Qt::CaseInsensitive) == 0)
            listed.append(type);
    }
    return listed;
}

TrainingTypeListSheet::TrainingTypeListSheet(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("TrainingTypeListSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* title = new PulseLabel(tr("Training types"), this);
    title->setFont(PulseFont::heavy17());
    layout->addWidget(title);

    const QSet<QString> selected =
        m_fields.selectedIds.get ? m_fields.selectedIds.get() : QSet<QString>();
    const QList<TrainingTypeItem> listed = listedTypes(m_fields);
    for (const TrainingTypeItem& type : listed) {
        auto* item = new QListWidgetItem(type.name, m_list);
        item->setData(Qt::UserRole, type.id);
        // Leaves out ItemIsSelectable, so a row can be ticked but not highlighted as selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(selected.contains(type.id) ? Qt::Checked : Qt::Unchecked);
    }
    if (listed.isEmpty()) {
        auto* empty = new PulseLabel(tr("No training types yet."), this);
        empty->setColor(PulseColor::PulseInkMute);
        layout->addWidget(empty);
    }
    // Connected after the rows are filled, because setData() and setCheckState() also raise
    // itemChanged.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        rowChanged(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    layout->addWidget(m_list, 1);
    auto* done = new QPushButton(tr("Done"), this);
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_fields.onDone)
            m_fields.onDone();
        // Closes the window around the sheet, after onDone has run; a sheet that is itself the
        // window is left open here.
        if (QWidget* top = window(); top != this)
            top->close();
    });
    layout->addWidget(done);
}

void TrainingTypeListSheet::rowChanged(const QString& id, bool checked) {
    if (!m_fields.selectedIds.get || !m_fields.selectedIds.set)
        return;
    // Starts from the owner's current set, so selected ids that the category filter keeps off the
    // list survive an edit.
    QSet<QString> selection = m_fields.selectedIds.get();
    // itemChanged can report changes other than a tick, so a box that already agrees with the set
    // ends here, without callbacks.
    if (checked == selection.contains(id))
        return;
    if (checked)
        selection.insert(id);
    else
        selection.remove(id);
    // Stored before onSelectionChanged runs, so that callback can read the new set.
    m_fields.selectedIds.set(selection);
    if (m_fields.onSelectionChanged)
        m_fields.onSelectionChanged();
}
