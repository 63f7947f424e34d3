#include "day/views/TrainingTypeListSheet.h"

#include "day/CatchUpCardSupport.h"
#include "day/views/DayPainting.h"
#include "net/APIClient.h"
#include "net/TrainingEndpoints.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TrainingTypeListSheet::TrainingTypeListSheet(APIClient* api, Fields fields, QWidget* parent)
    : QDialog(parent)
    , m_api(api) {
    setObjectName(QStringLiteral("TrainingTypeListSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Training types"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QWidget(this);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    auto* addRow = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(tr("New training type"));
    m_name->setAccessibleName(tr("New training type"));
    auto* add = new QPushButton(tr("Add"), this);
    addRow->addWidget(m_name, 1);
    addRow->addWidget(add);
    layout->addLayout(addRow);
    m_error = DayPainting::label({}, PulseFont::regular14(), PulseColor::PulseBad, this, true);
    m_error->hide();
    layout->addWidget(m_error);
    auto* done = new QPushButton(tr("Done"), this);
    layout->addWidget(done);
    connect(add, &QPushButton::clicked, this, [this] { create(m_name->text()); });
    connect(done, &QPushButton::clicked, this, [this] {
        if (const auto onDone = m_fields.onDone)
            onDone();
        accept();
    });
    setFields(std::move(fields));
}

void TrainingTypeListSheet::setFields(Fields fields) {
    const bool sameTypes =
        fields.types == m_fields.types && fields.restrictToCategory == m_fields.restrictToCategory;
    m_fields = std::move(fields);
    if (!sameTypes || m_checks.isEmpty()) {
        rebuild();
        return;
    }
    // Only the choices changed (possibly from a check of this sheet, still
    // inside its signal): update the checks in place, never delete them.
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(m_fields.selectedIds.contains(it.key()));
    }
}

void TrainingTypeListSheet::rebuild() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_checks.clear();
    for (const TrainingTypeItem& type : std::as_const(m_fields.types)) {
        if (m_fields.restrictToCategory && type.category != m_fields.restrictToCategory)
            continue;
        auto* check = new QCheckBox(type.name, m_list->parentWidget());
        check->setChecked(m_fields.selectedIds.contains(type.id));
        const QString id = type.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            QSet<QString> ids = m_fields.selectedIds;
            if (on)
                ids.insert(id);
            else
                ids.remove(id);
            m_fields.selectedIds = ids;
            if (const auto changed = m_fields.onSelectedIdsChanged)
                changed(ids);
            if (const auto changed = m_fields.onSelectionChanged)
                changed();
        });
        m_list->addWidget(check);
        m_checks.insert(id, check);
    }
}

QCoro::Task<bool> TrainingTypeListSheet::create(QString name) {
    name = name.trimmed();
    if (name.isEmpty() || m_creating || !m_api)
        co_return false;
    m_creating = true;
    m_error->hide();
    const QPointer<TrainingTypeListSheet> self(this);
    std::optional<TrainingTypeItem> created;
    try {
        AddTrainingTypeBody body;
        body.name = name;
        const auto envelope = co_await m_api->request(Endpoints::addTrainingType(body));
        if (!envelope.error && envelope.value)
            created = envelope.value->type;
    } catch (const std::exception&) {
        created.reset();
    }
    if (!self)
        co_return created.has_value();
    self->m_creating = false;
    if (!created) {
        self->m_error->setText(CatchUpCards::failureText());
        self->m_error->show();
        co_return false;
    }
    self->m_name->clear();
    if (const auto onAdd = self->m_fields.onAdd)
        onAdd(*created);
    co_return true;
}
