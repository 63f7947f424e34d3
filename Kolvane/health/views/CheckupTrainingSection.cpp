/*
 * Shows the day's logged trainings as tokens with an Edit button, or a "Log training" button when
 * there are none. Both buttons ask the model to open the picker, and the list appears once the
 * model emits pickerRequested. refresh() rebuilds the tokens from the model and has to be called
 * when the day's training changes, while the busy state follows the model's signal. presentList()
 * wires the list of types to a model and is shared with CheckupTrainingLinkedRow.
 */
#include "health/views/CheckupTrainingSection.h"

#include "health/CheckupTrainingSectionModel.h"
#include "health/views/CheckupPainting.h"
#include "health/views/TrainingTypeListSheet.h"
#include "ui/Appearance.h"
#include "ui/FlowLayout.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One logged training, as stored, on a green rounded token.
class Token : public QWidget {
public:
    Token(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        setObjectName(QStringLiteral("CheckupTrainingToken"));
        setAccessibleName(text);
        setFont(PulseFont::regular14());
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    // Leaves 12 pixels on each side of the text, so text 60 wide makes a token of 84. It measures
    // with the widget's font, which the constructor therefore sets.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 24, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemedColor good(PulseColor::PulseGood);
        CheckupPainting::card(painter, QRectF(rect()), 14, good.opacity(0.1), good.opacity(0.5));
        painter.setPen(good.resolve());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

CheckupTrainingSection::CheckupTrainingSection(CheckupTrainingSectionModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("CheckupTrainingSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(
        PulseLabel::label(tr("TRAINING"), PulseFont::bold11(), PulseColor::PulseInkMute, this));
    header->addStretch(1);
    m_edit = new QPushButton(tr("Edit"), this);
    m_edit->setObjectName(QStringLiteral("CheckupTrainingEdit"));
    m_edit->setFlat(true);
    m_edit->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_edit);
    layout->addLayout(header);
    m_tokens = new QWidget(this);
    new FlowLayout(8, m_tokens);
    layout->addWidget(m_tokens);
    m_log = new QPushButton(QStringLiteral("🏃  ") + tr("Log training"), this);
    m_log->setObjectName(QStringLiteral("CheckupLogTraining"));
    m_log->setAccessibleName(tr("Log training"));
    m_log->setMinimumHeight(48);
    m_log->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_log);
    // Style sheets keep the colours they were built with, so the same code runs now and again on
    // each scheme change.
    const auto restyle = [this] {
        CheckupPainting::styleButton(m_edit, PulseColor::PulseBlue, ThemedColor::clear(),
                                     ThemedColor::clear(), 0);
        CheckupPainting::styleButton(m_log, PulseColor::PulseInk, ThemedColor::clear(),
                                     PulseColor::PulseLine, 14,
                                     QStringLiteral("text-align: left; padding: 0 12px;"));
    };
    restyle();
    Appearance::current().followColorScheme(this, restyle);

    const QPointer<CheckupTrainingSectionModel> guard(model);
    const auto open = [guard] {
        if (guard)
            guard->openPicker();
    };
    connect(m_edit, &QPushButton::clicked, this, open);
    connect(m_log, &QPushButton::clicked, this, open);
    connect(model, &CheckupTrainingSectionModel::busyChanged, this,
            &CheckupTrainingSection::applyBusy);
    connect(model, &CheckupTrainingSectionModel::pickerRequested, this,
            &CheckupTrainingSection::presentPicker);
    refresh();
}

// Reads the texts back from the widgets by object name, so the name and the accessible name set in
// Token have to stay as they are.
QStringList CheckupTrainingSection::tokens() const {
    QStringList list;
    for (QWidget* token : m_tokens->findChildren<QWidget*>(QStringLiteral("CheckupTrainingToken")))
        list.append(token->accessibleName());
    return list;
}

void CheckupTrainingSection::refresh() {
    const QList<DayTrainingEntry> training = m_model->training();
    QLayout* flow = m_tokens->layout();
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. Deleting at once, not later, keeps old tokens out of tokens() and off the screen.
    while (QLayoutItem* item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DayTrainingEntry& entry : training)
        flow->addWidget(new Token(entry.type, m_tokens));
    // Tokens and Edit appear together, and "Log training" only when the list is empty, so there is
    // one way into the picker at a time.
    m_tokens->setVisible(!training.isEmpty());
    m_edit->setVisible(!training.isEmpty());
    m_log->setVisible(training.isEmpty());
    applyBusy();
}

// Only the log button is disabled while busy; Edit shows the state through its text.
void CheckupTrainingSection::applyBusy() {
    const bool busy = m_model->busy();
    m_edit->setText(busy ? tr("Edit") + QStringLiteral(" …") : tr("Edit"));
    m_log->setEnabled(!busy);
}

// A request that arrives while m_picker is set is ignored, so lists do not stack up.
void CheckupTrainingSection::presentPicker() {
    if (!m_picker)
        m_picker = presentList(m_model, this);
}

// Works on the model passed in, not on a section, so another widget can open the same list with
// itself as the parent.
QDialog* CheckupTrainingSection::presentList(CheckupTrainingSectionModel* model, QWidget* parent) {
    const QPointer<CheckupTrainingSectionModel> guard(model);
    TrainingTypeListSheet::Fields fields;
    fields.types = model->types();
    // The list keeps no separate link to the ticks: it reads and writes them through this pair.
    // The guard covers a list that outlives its model, where reading gives an empty set and
    // writing does nothing.
    fields.selectedIds = {[guard] { return guard ? guard->selectedIds() : QSet<QString>(); },
                          [guard](const QSet<QString>& ids) {
                              if (guard)
                                  guard->setSelectedIds(ids);
                          }};
    fields.model = model->listModel();
    auto* list = new TrainingTypeListSheet(fields);
    // The model schedules the save on a change of the ticks itself.
    QObject::connect(list, &TrainingTypeListSheet::typeAdded, model,
                     &CheckupTrainingSectionModel::addType);
    QObject::connect(list, &TrainingTypeListSheet::doneRequested, model,
                     &CheckupTrainingSectionModel::done);
    // Closes the loop for ticks: a tick goes to setSelectedIds(), and a change the model reports
    // makes the list read the set again, including changes made elsewhere.
    QObject::connect(model, &CheckupTrainingSectionModel::selectedIdsChanged, list,
                     &TrainingTypeListSheet::refresh);
    // The types were handed over as a value when the list was built, so a later change has to be
    // pushed in. With the list as context, the connection ends when the list is destroyed.
    QObject::connect(model, &CheckupTrainingSectionModel::typesChanged, list, [list, guard] {
        if (guard)
            list->setTypes(guard->types());
    });
    // Stacked over the form it was opened from, not a window of its own.
    return SheetOverlay::present(list, parent, QStringLiteral("CheckupTrainingDialog"),
                                 QSize(420, 600));
}
