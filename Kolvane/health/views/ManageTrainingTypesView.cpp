/*
 * Shows the training types grouped by category and lets the user add, edit or remove them. The
 * model holds the data: each `changed` signal leads to `apply`, which throws the rows away and
 * builds them again from the model's sections. Clicks on a row go through its signal, while the
 * context menu and the Delete key are caught by an event filter that finds the row's type in
 * `m_rowTypes`. The form and the confirmation are tracked by guarded pointers, so at most one of
 * each is open at a time.
 */
#include "health/views/ManageTrainingTypesView.h"

#include "health/ManageTrainingTypesModel.h"
#include "health/TrainingTypeFormModel.h"
#include "health/views/TrainingRow.h"
#include "health/views/TrainingSheetPieces.h"
#include "health/views/TrainingTypeFormSheet.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/MessageSheet.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using TrainingSheetPieces::fillWith;

ManageTrainingTypesView::ManageTrainingTypesView(ManageTrainingTypesModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("ManageTrainingTypesView"));
    fillWith(this, PulseColor::PulseSheet);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 8, 12, 8);
    bar->addWidget(PulseLabel::label(tr("Training types"), PulseFont::heavy17(),
                                     PulseColor::PulseInk, this, true));
    bar->addStretch(1);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("addTrainingType"));
    add->setAutoRaise(true);
    add->setAccessibleName(tr("Add training type"));
    add->setToolTip(tr("Add training type"));
    add->setIconSize(QSize(20, 20));
    add->setCursor(Qt::PointingHandCursor);
    const auto paintAdd = [add] {
        add->setIcon(QIcon(QPixmap::fromImage(TemplateImage::render(
            TemplateImage::symbolPath(QStringLiteral("plus")), QSizeF(20, 20),
            PulsePalette::color(PulseColor::PulseBlue), add->devicePixelRatioF()))));
    };
    paintAdd();
    // The icon is a rendered pixmap with its colour baked in, so it has to be drawn again when the
    // colour scheme changes.
    Appearance::current().followColorScheme(add, paintAdd);
    connect(add, &QToolButton::clicked, this, [this] { openForm(std::nullopt); });
    m_add = add;
    bar->addWidget(add);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    fillWith(content, PulseColor::PulseSheet);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, content, true);
    m_error->setObjectName(QStringLiteral("errorRow"));
    m_error->setContentsMargins(16, 12, 16, 12);
    fillWith(m_error, PulseColor::PulseBg);
    column->addWidget(m_error);
    m_empty = PulseLabel::label(tr("No training types yet. Click + to add one."),
                                PulseFont::regular14(), PulseColor::PulseInkMute, content, true);
    m_empty->setObjectName(QStringLiteral("emptyRow"));
    m_empty->setContentsMargins(16, 12, 16, 12);
    fillWith(m_empty, PulseColor::PulseBg);
    column->addWidget(m_empty);
    // The rows get a container of their own, so that `apply` can empty its layout without touching
    // the error and empty labels above.
    m_sections = new QWidget(content);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(0);
    column->addWidget(m_sections);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // A child of the scroll area and not of its content, so it stays put while the rows scroll. No
    // layout manages it, which is why `apply` places it by hand.
    m_spinner = new QWidget(scroll);
    m_spinner->setObjectName(QStringLiteral("firstLoadSpinner"));
    m_spinner->setFixedSize(28, 28);
    ButtonSpinner::attach(m_spinner, PulseColor::PulseBlue);

    connect(m_model, &ManageTrainingTypesModel::changed, this, &ManageTrainingTypesView::apply);
    // The first drawing, from whatever the model holds already; loading is left to `showEvent`.
    apply();
}

// Runs each time the widget is shown, also when its window comes back from being minimised, so the
// model's `appear` has to cope with repeated calls.
void ManageTrainingTypesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appear();
}

// Brings the whole screen in line with the model. Whether the error row is visible depends on the
// optional having a value, not on its text.
void ManageTrainingTypesView::apply() {
    const std::optional<QString>& error = m_model->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_empty->setVisible(m_model->showsEmptyState());
    const bool spinning = m_model->showsSpinner();
    m_spinner->setVisible(spinning);
    ButtonSpinner::setBusy(m_spinner, spinning);
    if (QWidget* area = m_spinner->parentWidget())
        m_spinner->move((area->width() - m_spinner->width()) / 2,
                        (area->height() - m_spinner->height()) / 2);

    // Both maps are emptied before the old rows go. Those rows live on until the event loop
    // deletes them, and without an entry here `eventFilter` no longer acts on them.
    m_rows.clear();
    m_rowTypes.clear();
    // `takeAt` hands over the layout item but not the widget, so the two are freed separately. The
    // widget goes through `deleteLater` because the model's change may have been set off from one
    // of its own handlers.
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const ManageTrainingTypesModel::Section& section : m_model->sections()) {
        auto* header = PulseLabel::label(section.category, PulseFont::monoBold10(),
                                         PulseColor::PulseInkMute, m_sections, true);
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setContentsMargins(16, 14, 16, 4);
        m_sectionsLayout->addWidget(header);
        for (const TrainingTypeItem& type : section.types) {
            TrainingRow::Fields fields;
            fields.title = type.name;
            // Both lines are optional: a type with neither shows just its name, and one with both
            // shows the sheet line above the last logged one.
            if (const auto line = m_model->sheetLine(type))
                fields.lines.append(*line);
            if (const auto line = m_model->lastLoggedLine(type))
                fields.lines.append(*line);
            fields.chevron = true;
            fields.separator = PulseColor::PulseLineSoft;
            fields.background = PulseColor::PulseBg;
            auto* row = new TrainingRow(fields, m_sections);
            row->setObjectName(QStringLiteral("typeRow"));
            row->setContextMenuPolicy(Qt::DefaultContextMenu);
            // Needed for the context menu and the Delete key, which `eventFilter` handles on the
            // row's behalf.
            row->installEventFilter(this);
            // The type is captured by value, so the form opens with the item as it was when the
            // row was built.
            connect(row, &QAbstractButton::clicked, this, [this, type] { openForm(type); });
            m_rows.insert(type.id, row);
            m_rowTypes.insert(row, type);
            m_sectionsLayout->addWidget(row);
        }
    }
}

// Returns true for the events it handles, so that the row itself never sees them; the others take
// the normal path. Watched objects that are not a TrainingRow make the cast null and are passed
// on.
bool ManageTrainingTypesView::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<TrainingRow*>(watched);
    if (row && m_rowTypes.contains(row)) {
        // A copy, because the menu below runs its own event loop, in which a model change can
        // rebuild the rows and clear this map entry.
        const TrainingTypeItem type = m_rowTypes.value(row);
        if (event->type() == QEvent::ContextMenu) {
            QMenu menu(this);
            QAction* remove = menu.addAction(
                QIcon(QPixmap::fromImage(TemplateImage::render(
                    TrainingRow::symbol(QStringLiteral("trash")), QSizeF(16, 16),
                    PulsePalette::color(PulseColor::PulseBad), devicePixelRatioF()))),
                tr("Remove"));
            // `exec` returns null when the menu is dismissed, which never equals `remove`, so
            // nothing happens then.
            if (menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos()) == remove)
                confirmRemoval(type);
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            confirmRemoval(type);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing while another confirmation is open, so a Delete key held down cannot stack up
// dialogs.
void ManageTrainingTypesView::confirmRemoval(const TrainingTypeItem& type) {
    if (m_confirm)
        return;
    auto* alert = new MessageSheet(
        ManageTrainingTypesModel::removeTitle(type),
        tr("Your logged training history stays. You can add this type again later."),
        {{tr("Remove"), MessageSheet::Role::destructive},
         {tr("Cancel"), MessageSheet::Role::cancel}});
    alert->setObjectName(QStringLiteral("removeTrainingType"));
    // The index follows the button list above, 0 for Remove and 1 for Cancel, so changing the
    // order of the buttons means changing this test too.
    connect(alert, &MessageSheet::clicked, this, [this, type](int index) {
        if (index == 0)
            m_model->remove(type);
    });
    // Cleared on `finished`, without waiting for the alert to be deleted, so that the next removal
    // can be asked for right away.
    connect(alert, &MessageSheet::finished, this, [this] { m_confirm.clear(); });
    m_confirm = alert;
    MessageSheet::present(alert, this, QStringLiteral("removeTrainingTypeSheet"));
}

// Without a value the form adds a type; with one it edits that type. A call is ignored until the
// previous dialog has been destroyed, since that is what resets the guarded pointer.
void ManageTrainingTypesView::openForm(const std::optional<TrainingTypeItem>& editing) {
    if (m_form)
        return;
    // The form's model lives on the screen's model, so that a save still
    // running when the form closes ends as usual.
    TrainingTypeFormModel* form =
        editing ? m_model->makeEditForm(*editing, m_model) : m_model->makeAddForm(m_model);
    // A sheet of the window over its scrim, not a window of its own.
    QDialog* dialog =
        SheetOverlay::present(new TrainingTypeFormSheet(form), this,
                              QStringLiteral("TrainingTypeFormDialog"), QSize(420, 560));
    // Decides when the form's model may go. If it is idle when the dialog is destroyed, it is
    // deleted at once. If a save is running, `busy()` is true and the model stays until a
    // `changed` signal finds it false. With the model as context, the handler vanishes should the
    // screen's model be destroyed first and take the form's model with it.
    connect(dialog, &QObject::destroyed, form, [form] {
        if (!form->busy()) {
            form->deleteLater();
            return;
        }
        QObject::connect(form, &TrainingTypeFormModel::changed, form, [form] {
            // Deleted later and not directly, because this runs inside a signal of the very object
            // being deleted.
            if (!form->busy())
                form->deleteLater();
        });
    });
    m_form = dialog;
}
