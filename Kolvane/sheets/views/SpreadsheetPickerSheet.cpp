/*
 * Builds the picker's fixed parts once and redraws only the body below the search field from the
 * model's fields. Typing, row clicks and the retry button call the model; its changed signal leads
 * to refresh(), which compares the new fields with those last drawn and swaps in a new content
 * widget when they differ. The model's picked signal is passed on as the sheet's own, and the
 * close button raises cancelRequested, so the sheet never closes itself.
 */
#include "sheets/views/SpreadsheetPickerSheet.h"

#include "sheets/views/SheetWidgets.h"
#include "ui/ActivitySpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SpreadsheetPickerSheet::SpreadsheetPickerSheet(std::unique_ptr<SpreadsheetPickerModel> model,
                                               QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("SpreadsheetPickerSheet"));
    auto* background = new RoundedFrame(PulseColor::PulseSheet, 0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    CloseCircleButton::Fields close;
    close.diameter = 32;
    close.glass = false;
    auto* closeButton = new CloseCircleButton(close);
    connect(closeButton, &CloseCircleButton::clicked, this,
            &SpreadsheetPickerSheet::cancelRequested);
    closeButton->setAccessibleName(tr("Close"));
    m_close = closeButton;
    bar->addWidget(closeButton);
    bar->addStretch(1);
    bar->addWidget(
        PulseLabel::label(tr("Pick spreadsheet"), PulseFont::heavy15(), PulseColor::PulseInk));
    bar->addStretch(1);
    // Balances the close button's 32 at the other end, so that the two equal stretches keep the
    // title in the middle of the sheet.
    bar->addSpacing(32);
    column->addLayout(bar);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(PulseFont::regular14());
    SheetWidgets::styleField(m_search, PulseColor::PulseBg);
    // textEdited fires for the user's typing but not for setText(), so text set from code does not
    // reach the model.
    connect(m_search, &QLineEdit::textEdited, m_model.get(), &SpreadsheetPickerModel::setSearch);
    column->addWidget(m_search);

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);

    connect(m_model.get(), &SpreadsheetPickerModel::changed, this,
            &SpreadsheetPickerSheet::refresh);
    connect(m_model.get(), &SpreadsheetPickerModel::picked, this, &SpreadsheetPickerSheet::picked);
    // Draws the model's current state at once; without this the body would stay empty until the
    // first changed signal.
    refresh();
}

SpreadsheetPickerSheet::~SpreadsheetPickerSheet() = default;

// Runs at every show event, not just the first, so the model can hear shown() more than once in
// the sheet's life.
void SpreadsheetPickerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->shown();
}

// Finds a row by the object name refresh() gives it: the id "abc" is looked up as "file:abc". It
// gives nullptr when the list does not hold the file, and the pointer is good only until the next
// rebuild.
QAbstractButton* SpreadsheetPickerSheet::row(const QString& fileId) const {
    if (!m_content)
        return nullptr;
    return m_content->findChild<QAbstractButton*>(QStringLiteral("file:") + fileId);
}

void SpreadsheetPickerSheet::refresh() {
    using Phase = SpreadsheetPickerModel::Phase;
    const SpreadsheetPickerModel::Fields fields = m_model->fields();
    // m_built forces the first draw even when the model's fields equal a default-constructed
    // m_shown. After that, equal fields keep the widgets, and with them the list's scroll
    // position.
    if (m_built && fields == m_shown)
        return;
    m_built = true;
    m_shown = fields;
    m_search->setVisible(fields.showsSearch);
    if (m_content) {
        // A click on a row or on the retry button can lead here while that button is still
        // emitting, so the old content is deleted later, from the event loop. Hiding it frees its
        // place in the layout until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget;
    m_bodyLayout->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Adds a stretch above the symbol but none below: each caller ends with its own, which lets
    // the failure form put its button under the text first.
    const auto centred = [&](QWidget* symbol, const QString& text, PulseColor color) {
        column->addStretch(1);
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* label = PulseLabel::label(text, PulseFont::regular14(), color, nullptr, true);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    };

    switch (fields.phase) {
    case Phase::loading:
        centred(new ActivitySpinner(PulseColor::PulseInkMute),
                tr("Loading your spreadsheets\u2026"), PulseColor::PulseInkMute);
        column->addStretch(1);
        break;
    case Phase::failed: {
        column->setContentsMargins(16, 16, 16, 16);
        centred(new SheetSymbol(QStringLiteral("exclamationmark.triangle.fill"), 28,
                                PulseColor::PulseBad),
                fields.failureMessage, PulseColor::PulseInk);
        auto* retry = new QPushButton(tr("Try again"));
        retry->setFont(PulseFont::heavy14());
        connect(retry, &QPushButton::clicked, m_model.get(), &SpreadsheetPickerModel::retry);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        break;
    }
    case Phase::loaded:
        if (fields.rows.isEmpty()) {
            column->setContentsMargins(16, 16, 16, 16);
            centred(new SheetSymbol(QStringLiteral("doc.text.magnifyingglass"), 28,
                                    PulseColor::PulseInkMute),
                    fields.emptyText, PulseColor::PulseInkMute);
            column->addStretch(1);
            break;
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        // The list takes the viewport's width, and with no horizontal bar a long file name is cut
        // in the middle instead of scrolled to.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const auto& file : fields.rows) {
            auto* row = new RowButton;
            // The key by which row() finds this button.
            row->setObjectName(QStringLiteral("file:") + file.id);
            row->setAccessibleName(file.name);
            row->setFill(PulseColor::PulseBg, 10);
            row->row()->setContentsMargins(10, 8, 10, 8);
            row->row()->setSpacing(12);
            auto* icon =
                new SheetSymbol(QStringLiteral("tablecells.fill"), 18, PulseColor::PulseGood);
            icon->setFixedSize(28, 28);
            row->row()->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(
                new MiddleElidedLabel(file.name, PulseFont::heavy15(), PulseColor::PulseInk));
            // A file without a modified label gets a row of one line.
            if (file.modifiedLabel)
                texts->addWidget(PulseLabel::label(*file.modifiedLabel, PulseFont::regular14(),
                                                   PulseColor::PulseInkMute));
            // The stretch factor gives the texts the spare width and so holds the chevron at the
            // trailing edge.
            row->row()->addLayout(texts, 1);
            row->row()->addWidget(
                new SheetSymbol(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
            // The id is copied because `file` refers into the local `fields`, which is gone when
            // refresh() returns. With the model as context, the connection ends when the model is
            // destroyed, which happens before the sheet's child widgets are deleted.
            connect(row, &QAbstractButton::clicked, m_model.get(),
                    [model = m_model.get(), id = file.id] { model->pick(id); });
            rows->addWidget(row);
        }
        // Keeps a short list at the top instead of spreading its rows over the height.
        rows->addStretch(1);
        scroll->setWidget(list);
        // Set again because QScrollArea::setWidget() turns the background fill on, which would
        // cover the sheet's own colour.
        list->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        break;
    }
}
