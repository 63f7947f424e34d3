/*
 * Builds a sheet with one button for each choice and an error line, and keeps it in step with its
 * model. A click only calls the model's save(). What the sheet then shows comes from refresh(),
 * which reads selection, busy state and error back from the model whenever that reports a change,
 * and also runs when the colour scheme changes.
 */
#include "chat/views/GenderSelectSheet.h"

#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/CheckOptionButton.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

GenderSelectSheet::GenderSelectSheet(std::unique_ptr<GenderSelectModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // The constructor has released the model from its unique_ptr, so this parent is what deletes
    // it with the sheet. The model must not be null.
    m_model->setParent(this);
    setObjectName(QStringLiteral("GenderSelectSheet"));
    setWindowTitle(tr("Gender"));
    setMinimumWidth(360);
    // A save under way keeps the sheet open.
    new BusyDismissGuard(this, [model = QPointer(m_model)] { return model && model->busy(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    m_close = new CloseCircleButton({32, false}, this);
    connect(m_close, &CloseCircleButton::clicked, this, [this] {
        if (QWidget* sheet = SheetOverlay::sheetOf(this); sheet != this)
            sheet->close();
    });
    bar->addWidget(m_close);
    bar->addStretch();
    auto* title = new QLabel(tr("Gender"), this);
    title->setFont(PulseFont::makeSystem(17, QFont::DemiBold));
    bar->addWidget(title);
    bar->addStretch();
    // Balances the 32 given to the close button on the other side, which keeps the title near the
    // middle.
    bar->addSpacing(32);
    column->addLayout(bar);
    column->addSpacing(12);

    auto* hint = new QLabel(tr("Used only to pick your body gauge artwork."), this);
    // refresh() finds this label by its object name to give it the softer colour.
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setFont(PulseFont::makeSystem(14, QFont::Normal));
    column->addWidget(hint);
    column->addSpacing(12);

    auto* choices = new QVBoxLayout;
    choices->setSpacing(8);
    for (const GenderChoice choice : GenderSelectModel::allCases()) {
        auto* row = new CheckOptionButton(GenderSelectModel::label(choice), this);
        connect(row, &QAbstractButton::clicked, this, [this, choice] { m_model->save(choice); });
        choices->addWidget(row);
        // The rows are kept in the order of allCases(); row() and refresh() match them to choices
        // by index.
        m_rows.append(row);
    }
    column->addLayout(choices);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    // The message is shown as it is, so markup in it is not interpreted.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(PulseFont::makeSystem(14, QFont::Normal));
    // The gap above the message belongs to the label itself, so it disappears when the label is
    // hidden.
    m_error->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_error);
    column->addStretch();

    connect(m_model, &GenderSelectModel::changed, this, &GenderSelectSheet::refresh);
    Appearance::current().followColorScheme(this, [this] { refresh(); });
    refresh();
}

QAbstractButton* GenderSelectSheet::row(GenderChoice choice) const {
    // A choice not in the list gives index -1, for which QList::value() returns a null pointer.
    return m_rows.value(int(GenderSelectModel::allCases().indexOf(choice)));
}

void GenderSelectSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show event, not just the first, so the model is seeded again when the sheet is
    // reopened.
    m_model->seed();
}

void GenderSelectSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void GenderSelectSheet::refresh() {
    const auto cases = GenderSelectModel::allCases();
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setChecked(cases[i] == m_model->selection());
        // Locked while a save runs, so a click cannot start a second one.
        m_rows[i]->setEnabled(!m_model->busy());
        m_rows[i]->update();
    }
    m_close->setEnabled(!m_model->busy());
    // Read before the label is updated below, to tell a new error from one already showing.
    // isVisibleTo() gives the right answer even while the sheet itself is hidden.
    const bool hadError = m_error->isVisibleTo(this);
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    // The error line comes in with a fade (none under reduce motion).
    if (m_model->errorText() && !hadError && !Appearance::current().reduceMotion()) {
        auto* fade = new QGraphicsOpacityEffect(m_error);
        m_error->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, m_error,
                [this] { m_error->setGraphicsEffect(nullptr); });
        animation->start();
    }
    for (QLabel* label : findChildren<QLabel*>()) {
        QPalette colours = label->palette();
        const PulseColor role = label == m_error                 ? PulseColor::PulseBad
                                : label->objectName() == u"hint" ? PulseColor::PulseInkSoft
                                                                 : PulseColor::PulseInk;
        // The palette holds a fixed colour, so it has to be set again after each scheme change.
        colours.setColor(QPalette::WindowText, PulsePalette::color(role));
        label->setPalette(colours);
    }
}
