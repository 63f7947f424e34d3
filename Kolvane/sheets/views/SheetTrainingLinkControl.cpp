/*
 * Shows the linked training types as a row and lets the user change them in a modal checklist. The
 * constructor stores the types, ids and category, and turns them into the button's text. A click
 * builds a new dialog from those stored values, and accepting it reads the check marks back into
 * ids for linkChosen. The stored values are not changed on the way.
 */
#include "sheets/views/SheetTrainingLinkControl.h"

#include "sheets/views/SheetWidgets.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

SheetTrainingLinkControl::SheetTrainingLinkControl(QList<TrainingTypeItem> types,
                                                   QStringList typeIds,
                                                   std::optional<QString> category, QWidget* parent)
    : QWidget(parent)
    , m_types(std::move(types))
    , m_typeIds(std::move(typeIds))
    , m_category(std::move(category)) {
    setObjectName(QStringLiteral("TrainingLinkControl"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SheetSymbol(QStringLiteral("figure.run"), 12, PulseColor::PulseInkMute));
    row->addWidget(SheetWidgets::label(tr("Logged via training"), PulseFont::regular14(),
                                       PulseColor::PulseInkMute));
    row->addStretch(1);
    auto* button = new RowButton;
    // The text is worked out once, here. Emitting linkChosen changes neither it nor m_typeIds, so
    // a new choice shows in a control built with the new ids.
    button->row()->addWidget(SheetWidgets::label(summary(m_types, m_typeIds), PulseFont::heavy14(),
                                                 PulseColor::PulseInk));
    button->row()->addWidget(
        new SheetSymbol(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
    button->setAccessibleName(tr("Link this field to training"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button, &QAbstractButton::clicked, this, &SheetTrainingLinkControl::openPicker);
    row->addWidget(button);
    m_button = button;
}

QString SheetTrainingLinkControl::summary(const QList<TrainingTypeItem>& types,
                                          const QStringList& typeIds) {
    // Names follow the order of types, not of typeIds, and an id without a type is left out. With
    // types a=Run and b=Swim, the ids b, a, x give "Run, Swim".
    QStringList names;
    for (const TrainingTypeItem& type : types) {
        if (typeIds.contains(type.id))
            names << type.name;
    }
    return names.isEmpty() ? tr("None") : names.join(QStringLiteral(", "));
}

void SheetTrainingLinkControl::openPicker() {
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("TrainingLinkPickerSheet"));
    dialog->setWindowTitle(tr("Link to training"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    auto* list = new QListWidget;
    list->setAccessibleName(tr("Training types"));
    for (const TrainingTypeItem& type : std::as_const(m_types)) {
        auto* item = new QListWidgetItem(type.name, list);
        // The id travels with its row, so the accepted handler can report ids instead of display
        // names.
        item->setData(Qt::UserRole, type.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_typeIds.contains(type.id) ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Runs on OK only; Cancel emits nothing. With no row checked the list is empty, and ids that
    // have no type in m_types drop out because they never had a row.
    connect(dialog, &QDialog::accepted, this, [this, list] {
        QStringList ids;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                ids << list->item(i)->data(Qt::UserRole).toString();
        }
        emit linkChosen(ids, m_category);
    });
    m_picker = dialog;
    // The dialog deletes itself on close, so the pointer is cleared to keep picker() from
    // returning a dead object.
    connect(dialog, &QObject::destroyed, this, [this] { m_picker = nullptr; });
    dialog->open();
}
