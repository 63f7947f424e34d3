/*
 * Shows training types as tappable rows, grouped by category, and toggles their ids in a selection
 * that the host owns and lends through a getter and a setter. rebuild() creates the row widgets
 * when the types change; refresh() only refills them, so a tap costs no new widgets. With a model
 * the sheet also gets an add field, an error line and a management page pushed onto the same
 * stack; without one it is just the list, and the host supplies the current time. applyModel()
 * handles the add controls and leaves the rows alone.
 */
#include "health/views/TrainingTypeListSheet.h"

#include "day/DayKey.h"
#include "day/RelativeDayFormat.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/ManageTrainingTypesView.h"
#include "health/views/TrainingRow.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/KeyboardPolicy.h"
#include "ui/ModalBarSlot.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets Base along with Window, so the fill also shows in widgets that paint their background from
// the Base role.
void fillWith(QWidget* widget, PulseColor color) {
    widget->setAutoFillBackground(true);
    const auto fill = [widget, color] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, PulsePalette::color(color));
        palette.setColor(QPalette::Base, PulsePalette::color(color));
        widget->setPalette(palette);
    };
    fill();
    Appearance::current().followColorScheme(widget, fill);
}

} // namespace

// Returns the types the sheet may show, in their given order. Both the grouping and refresh() go
// through here, so the two agree on which types have rows.
QList<TrainingTypeItem> TrainingTypeListSheet::listedTypes(const Fields& fields) {
    if (!fields.restrictToCategory)
        return fields.types;
    QList<TrainingTypeItem> listed;
    for (const TrainingTypeItem& type : fields.types) {
        if (TrainingTypeSections::inCategory(type, *fields.restrictToCategory))
            listed.append(type);
    }
    return listed;
}

QList<TrainingTypeSections::Section> TrainingTypeListSheet::sections(const Fields& fields) {
    return TrainingTypeSections::group(listedTypes(fields));
}

// Gives no label for a type that was never logged, or whose stored day cannot be parsed. The day
// becomes local midnight, and now is converted to local time as well, so both sides of the
// comparison use the same clock.
std::optional<QString> TrainingTypeListSheet::lastLoggedLabel(const TrainingTypeItem& type,
                                                              const QDateTime& now) {
    if (!type.lastLoggedAt)
        return std::nullopt;
    const std::optional<QDate> day = DayKey::toDate(*type.lastLoggedAt);
    if (!day)
        return std::nullopt;
    return RelativeDayFormat::agoLabel(QDateTime(*day, QTime(0, 0)), true, now.toLocalTime());
}

bool TrainingTypeListSheet::showsMinutesTag(const TrainingTypeItem& type) {
    return type.sheetValueKind == QStringLiteral("minutes");
}

// Decides whether the Add button appears, by closing in on the text from both ends. For a tab, a
// blank, "Yoga" and a blank, start stops at 2 and end at 6, so there is something to add. For two
// blanks start reaches end at 2 and the answer is no. Checking start against end first keeps the
// indexing inside the text, the empty one included.
bool TrainingTypeListSheet::canAdd(const QString& text) {
    // Only blanks and tabs count here; the add itself trims every white space.
    int start = 0;
    int end = int(text.size());
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return end > start;
}

TrainingTypeListSheet::TrainingTypeListSheet(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_stack(new QStackedWidget(this)) {
    // refresh() takes the time from the model or, without one, from the fields, so a sheet without
    // a model needs a valid now.
    Q_ASSERT(m_fields.model || m_fields.now.isValid());
    setObjectName(QStringLiteral("TrainingTypeListSheet"));
    fillWith(this, PulseColor::PulseSheet);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(12, 10, 12, 6);
    m_back = new ModalBackButton(this);
    m_back->setAccessibleName(tr("Back"));
    m_back->hide();
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The page is fetched while it is still in the stack and deleted later. Until that
        // deletion runs the stack still counts two pages, and pushManage() ignores taps.
        QWidget* pushed = m_stack->widget(1);
        m_stack->setCurrentIndex(0);
        m_back->hide();
        if (pushed)
            pushed->deleteLater();
    });
    bar->addWidget(m_back);
    bar->addStretch(1);
    m_title =
        PulseLabel::label(tr("Training types"), PulseFont::heavy17(), PulseColor::PulseInk, this);
    bar->addWidget(m_title);
    bar->addStretch(1);
    m_close = new CloseCircleButton({32, false}, this);
    connect(m_close, &CloseCircleButton::clicked, this, [this] {
        // Listeners hear of the closing first, while the sheet is still open, so a directly
        // connected host can save before the window goes.
        emit doneRequested();
        if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
            top->close();
    });
    m_close->setAccessibleName(tr("Close"));
    bar->addWidget(m_close);
    layout->addLayout(bar);
    layout->addWidget(m_stack, 1);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    fillWith(content, PulseColor::PulseSheet);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    m_rowsBox = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsBox);

    // The add field, its button and spinner, the manage row and the error label exist only with a
    // model. Methods that touch them check the model first instead of each pointer.
    if (m_fields.model) {
        column->addSpacing(8);
        auto* addRow = new QWidget(content);
        addRow->setMinimumHeight(48);
        auto* addLayout = new QHBoxLayout(addRow);
        addLayout->setContentsMargins(16, 0, 16, 0);
        addLayout->setSpacing(12);
        auto* plus = new QLabel(addRow);
        // The colour is baked into the pixmap, so the symbol is rendered again on a scheme change.
        // It is drawn for a pixel ratio of at least 2.
        const auto paintPlus = [plus] {
            plus->setPixmap(QPixmap::fromImage(TemplateImage::render(
                TrainingRow::symbol(QStringLiteral("plus.circle")), QSizeF(25, 25),
                PulsePalette::color(PulseColor::PulseInkQuiet),
                std::max(2.0, plus->devicePixelRatioF()))));
        };
        paintPlus();
        Appearance::current().followColorScheme(plus, paintPlus);
        addLayout->addWidget(plus);
        m_addField = new QLineEdit(addRow);
        m_addField->setObjectName(QStringLiteral("addTypeField"));
        m_addField->setPlaceholderText(tr("Add a type"));
        m_addField->setAccessibleName(tr("Add a type"));
        m_addField->setFont(PulseFont::regular17());
        m_addField->setFrame(false);
        const auto styleField = [field = m_addField] {
            QPalette palette = field->palette();
            palette.setColor(QPalette::Text, PulsePalette::color(PulseColor::PulseInk));
            palette.setColor(QPalette::PlaceholderText,
                             PulsePalette::color(PulseColor::PulseInkQuiet));
            palette.setColor(QPalette::Base, Qt::transparent);
            field->setPalette(palette);
        };
        styleField();
        Appearance::current().followColorScheme(m_addField, styleField);
        addLayout->addWidget(m_addField, 1);
        m_addButton = new QPushButton(tr("Add"), addRow);
        m_addButton->setObjectName(QStringLiteral("addTypeButton"));
        m_addButton->setFlat(true);
        m_addButton->setFont(PulseFont::heavy14());
        m_addButton->setCursor(Qt::PointingHandCursor);
        addLayout->addWidget(m_addButton);
        m_addSpinner = new QWidget(addRow);
        m_addSpinner->setFixedSize(22, 22);
        ButtonSpinner::attach(m_addSpinner, PulseColor::PulseBlue, 0.8);
        addLayout->addWidget(m_addSpinner);
        column->addWidget(addRow);
        // textChanged also fires for clear(), unlike textEdited, so the Add button disappears when
        // the field is emptied after a successful add.
        connect(m_addField, &QLineEdit::textChanged, this, &TrainingTypeListSheet::applyModel);
        KeyboardPolicy::setOwnsReturn(m_addField);
        connect(m_addField, &QLineEdit::returnPressed, this, &TrainingTypeListSheet::submit);
        connect(m_addButton, &QPushButton::clicked, this, &TrainingTypeListSheet::submit);

        auto* divider = new QWidget(content);
        divider->setFixedHeight(1);
        auto* dividerBox = new QHBoxLayout();
        dividerBox->setContentsMargins(16, 0, 16, 0);
        dividerBox->addWidget(divider);
        fillWith(divider, PulseColor::PulseLineSoft);
        column->addLayout(dividerBox);

        TrainingRow::Fields manage;
        manage.iconPath = TrainingRow::symbol(QStringLiteral("slider.horizontal.3"));
        manage.iconColor = PulseColor::PulseInkSoft;
        manage.iconSize = 16;
        manage.title = tr("Manage training types");
        manage.chevron = true;
        m_manage = new TrainingRow(manage, content);
        m_manage->setObjectName(QStringLiteral("manageTrainingTypes"));
        connect(m_manage, &QAbstractButton::clicked, this, &TrainingTypeListSheet::pushManage);
        column->addWidget(m_manage);

        m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, content);
        m_error->setObjectName(QStringLiteral("addError"));
        m_error->setWordWrap(true);
        m_error->setContentsMargins(16, 8, 16, 0);
        column->addWidget(m_error);

        connect(m_fields.model, &TrainingTypeListModel::changed, this,
                &TrainingTypeListSheet::applyModel);
        connect(m_fields.model, &TrainingTypeListModel::added, this,
                [this](const TrainingTypeItem& type) {
                    const auto selection = [this] {
                        return m_fields.selectedIds.get ? m_fields.selectedIds.get()
                                                        : QSet<QString>();
                    };
                    // The snapshot has to precede the signal, because a directly connected host
                    // may change the selection while typeAdded is being delivered. If the set goes
                    // from {a} to {a, b}, the rows are refilled and selectionChanged follows; if
                    // it stays {a}, neither happens. Without a getter both sets are empty and
                    // compare equal.
                    const QSet<QString> before = selection();
                    emit typeAdded(type);
                    m_addField->clear();
                    // A host that ticks the new type changed the bound set too.
                    if (selection() != before) {
                        refresh();
                        emit selectionChanged();
                    }
                });
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // The list must be the first page: Back returns to index 0 and treats index 1 as the pushed
    // page.
    m_stack->addWidget(scroll);

    rebuild();
    applyModel();
}

// Null for an id that has no row. The pointer is good only until the next rebuild(), which
// replaces the rows.
TrainingRow* TrainingTypeListSheet::row(const QString& id) const {
    return m_rows.value(id);
}

// An unchanged list keeps its rows. Only the types are compared, so a selection changed elsewhere
// does not repaint the ticks through here.
void TrainingTypeListSheet::setTypes(const QList<TrainingTypeItem>& types) {
    if (types == m_fields.types)
        return;
    m_fields.types = types;
    rebuild();
}

// Drops the old rows and creates one per listed type. The map is emptied first so that no lookup
// finds a row about to be deleted.
void TrainingTypeListSheet::rebuild() {
    m_rows.clear();
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<TrainingTypeSections::Section> groups = sections(m_fields);
    if (groups.isEmpty()) {
        auto* empty =
            PulseLabel::label(tr("No training types yet. Add your first below."),
                              PulseFont::regular14(), PulseColor::PulseInkMute, m_rowsBox);
        empty->setObjectName(QStringLiteral("emptyState"));
        empty->setWordWrap(true);
        empty->setContentsMargins(16, 14, 16, 14);
        m_rowsLayout->addWidget(empty);
        // With no rows there is nothing for refresh() to fill.
        return;
    }
    for (const TrainingTypeSections::Section& section : groups) {
        // A sheet restricted to one category needs no headings.
        if (!m_fields.restrictToCategory) {
            auto* header = PulseLabel::label(section.category, PulseFont::monoBold10(),
                                             PulseColor::PulseInkMute, m_rowsBox);
            header->setObjectName(QStringLiteral("sectionHeader"));
            header->setContentsMargins(16, 12, 16, 4);
            m_rowsLayout->addWidget(header);
        }
        for (const TrainingTypeItem& type : section.types) {
            // Rows start blank; the refresh() at the end gives them title, tick and captions,
            // which keeps that logic in one place.
            auto* row = new TrainingRow({}, m_rowsBox);
            row->setObjectName(QStringLiteral("typeRow"));
            // The handler keeps its own copy of the id, since the sections are local and gone by
            // the time of a click.
            const QString id = type.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { tap(id); });
            m_rows.insert(type.id, row);
            m_rowsLayout->addWidget(row);
        }
    }
    refresh();
}

// Refills the existing rows from the types, the bound selection and the current time. It creates
// and removes no widgets, so it can run while a row is handling its tap. Without a getter no row
// is ticked.
void TrainingTypeListSheet::refresh() {
    const QSet<QString> selected =
        m_fields.selectedIds.get ? m_fields.selectedIds.get() : QSet<QString>();
    const QDateTime now = m_fields.model ? m_fields.model->now() : m_fields.now;
    for (const TrainingTypeItem& type : listedTypes(m_fields)) {
        TrainingRow* row = m_rows.value(type.id);
        if (!row)
            continue;
        const bool on = selected.contains(type.id);
        TrainingRow::Fields fields;
        fields.iconPath = TrainingRow::symbol(on ? QStringLiteral("checkmark.circle.fill")
                                                 : QStringLiteral("circle"));
        fields.iconColor = on ? PulseColor::PulseGood : PulseColor::PulseInkQuiet;
        fields.title = type.name;
        // Order matters: the row paints trailing captions left to right, so the minutes tag ends
        // up rightmost, after the last-logged label.
        if (const auto label = lastLoggedLabel(type, now))
            fields.trailing.append({*label, PulseColor::PulseInkQuiet});
        if (showsMinutesTag(type))
            fields.trailing.append({tr("min"), PulseColor::PulseInkQuiet});
        fields.selected = on;
        fields.separator = PulseColor::PulseLineSoft;
        row->setFields(fields);
    }
}

// Toggles one id in the host's selection. It needs both getter and setter; with either missing the
// tap does nothing, not even the haptic.
void TrainingTypeListSheet::tap(const QString& id) {
    if (!m_fields.selectedIds.get || !m_fields.selectedIds.set)
        return;
    Haptics::impact(HapticImpactStyle::light);
    QSet<QString> selection = m_fields.selectedIds.get();
    // remove() returns false when the id was absent, which makes this a toggle: with {a, b},
    // tapping b leaves {a} and tapping c gives {a, b, c}.
    if (!selection.remove(id))
        selection.insert(id);
    // The setter comes before refresh(), which reads the selection back through the getter; the
    // other way round the rows would show the old ticks. What the host actually stored is what
    // gets drawn.
    m_fields.selectedIds.set(selection);
    refresh();
    emit selectionChanged();
}

// Brings the add controls in line with the model. It runs on model changes and on each change of
// the field's text, because the Add button depends on both.
void TrainingTypeListSheet::applyModel() {
    if (!m_fields.model)
        return;
    const bool adding = m_fields.model->adding();
    m_addSpinner->setVisible(adding);
    ButtonSpinner::setBusy(m_addSpinner, adding);
    // The button gives way to the spinner during an add, and it stays hidden while the field holds
    // only blanks and tabs.
    m_addButton->setVisible(!adding && canAdd(m_addField->text()));
    const std::optional<QString>& error = m_fields.model->errorText();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
            .arg(blue.name(QColor::HexArgb)));
}

// Shared by the Add button and the Return key. Return works even while the button is hidden, so
// blank text, or a second request during an add, can reach the model's add().
void TrainingTypeListSheet::submit() {
    if (m_fields.model)
        m_fields.model->add(m_addField->text());
}

void TrainingTypeListSheet::pushManage() {
    // At most one management page is on the stack at a time; repeated taps while it is there are
    // ignored.
    if (!m_fields.model || m_stack->count() > 1)
        return;
    auto* page = new QWidget(m_stack);
    // The view is a child of the page, so deleting the page on Back takes the view with it, and
    // the next visit builds a new one.
    auto* view = new ManageTrainingTypesView(m_fields.model->makeManageModel(page), page);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(view);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_back->show();
}
