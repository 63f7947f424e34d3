/*
 * Builds the week page once in the constructor and refills it from the model in apply(), which
 * runs at the end of construction, when the model emits changed and from the colour scheme
 * callback. The header, chart, spinner row and note stay the same widgets throughout, while the
 * figure rows are deleted and made again on each pass. Showing the page calls the model's shown(),
 * and what the model then changes comes back through changed. The back button and Escape both just
 * emit closeRequested, so closing is left to the listener.
 */
#include "day/views/WeekView.h"

#include "day/views/DayPainting.h"
#include "day/views/WeekBarChart.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The page paints the header's hairline in the last of these pixel rows, y = 51. The header
// layout's bottom margin of 1 keeps that row free.
constexpr int headerHeight = 52;

// QAbstractButton brings clicks and keyboard handling but no look, so paintEvent must draw
// everything. The 44 by 44 frame takes clicks well beyond the small chevron.
class WeekBackButton : public QAbstractButton {
public:
    explicit WeekBackButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("WeekBackButton"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(WeekView::tr("Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leading-aligned in its frame.
        DayPainting::chevron(painter, QPointF(9, height() / 2.0), 11,
                             PulsePalette::color(PulseColor::PulseInk), 90);
    }
};

// A figure: its label on the left, its value on the right, a hairline under
// it unless it is the last kind of figure.
class WeekFigureRow : public QWidget {
public:
    WeekFigureRow(const QString& label, const QString& value, bool line, QWidget* parent)
        : QWidget(parent)
        , m_line(line)
        , m_text(label + QStringLiteral(": ") + value) {
        setMinimumHeight(40);
        auto* layout = new QHBoxLayout(this);
        // The bottom margin of 1 reserves the pixel row that paintEvent fills with the hairline; a
        // row without a line needs none.
        layout->setContentsMargins(0, 0, 0, line ? 1 : 0);
        layout->addWidget(
            PulseLabel::label(label, PulseFont::regular14(), PulseColor::PulseInkSoft, this));
        layout->addStretch(1);
        layout->addWidget(
            PulseLabel::label(value, PulseFont::regular14(), PulseColor::PulseInk, this));
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_line)
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1),
                         PulsePalette::color(PulseColor::PulseLine));
    }

private:
    bool m_line;
    QString m_text;
};

} // namespace

WeekView::WeekView(std::unique_ptr<WeekViewModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // The unique_ptr has let go of the model, and this makes it a child of the page, which deletes
    // it. Nothing else may delete it.
    m_model->setParent(this);
    setObjectName(QStringLiteral("WeekView"));
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 0, 12, 1);
    headerLayout->setSpacing(8);
    m_back = new WeekBackButton(header);
    headerLayout->addWidget(m_back);
    QFont titleFont = PulseFont::monoBold9();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    m_title = PulseLabel::label({}, titleFont, PulseColor::PulseInkMute, header);
    headerLayout->addWidget(m_title);
    headerLayout->addStretch(1);
    layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 32);
    column->setSpacing(20);
    m_chart = new WeekBarChart({}, body);
    column->addWidget(m_chart);
    // The spinner is centred by stretch on both sides within a row of its own. Hiding that whole
    // row makes the column layout close the space it took.
    m_spinnerRow = new QWidget(body);
    auto* spinnerLayout = new QHBoxLayout(m_spinnerRow);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ActivitySpinner(PulseColor::PulseBlue, 1.0, m_spinnerRow);
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(m_spinner);
    spinnerLayout->addStretch(1);
    column->addWidget(m_spinnerRow);
    auto* figures = new QWidget(body);
    m_figures = new QVBoxLayout(figures);
    m_figures->setContentsMargins(0, 0, 0, 0);
    m_figures->setSpacing(0);
    column->addWidget(figures);
    m_note =
        PulseLabel::label(tr("Some meals this week were photo estimates. They count the same."),
                          PulseFont::regular14(), PulseColor::PulseInkMute, body, true);
    column->addWidget(m_note);
    column->addStretch(1);
    scroll->setWidget(body);
    // The page background shows through (setWidget turned filling on).
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    connect(m_back, &QAbstractButton::clicked, this, &WeekView::closeRequested);
    connect(m_model, &WeekViewModel::changed, this, &WeekView::apply);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    // Has to come last, since it writes to the title, chart, spinner row, figures and note made
    // above.
    apply();
}

QString WeekView::titleText() const {
    return m_title->text();
}

QStringList WeekView::figureTexts() const {
    QStringList texts;
    for (int i = 0; i < m_figures->count(); ++i) {
        // WeekFigureRow has no Q_OBJECT, so qobject_cast would not work on it. Layout items that
        // hold no such row are skipped.
        if (auto* row = dynamic_cast<WeekFigureRow*>(m_figures->itemAt(i)->widget()))
            texts.append(row->text());
    }
    return texts;
}

bool WeekView::photoNoteShown() const {
    // isHidden() asks about the note alone; isVisible() would also be false while the page itself
    // is not on screen.
    return !m_note->isHidden();
}

void WeekView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Take the keyboard so that Escape reaches the page.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Runs on each show event, not just the first, so restoring a minimised window may trigger it
    // as well.
    m_model->shown();
}

void WeekView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    // The base class ignores keys it has no use for, which lets them travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

// Works from one snapshot of the model's fields and replaces what was there, so running it again
// with the same fields gives the same page.
void WeekView::apply() {
    const WeekViewModel::Fields fields = m_model->fields();
    m_title->setText(fields.title);
    // 120 and 1.5 repeat the defaults of WeekBarChart::Fields; changing those defaults alone does
    // not change this page.
    m_chart->setFields({fields.rows, fields.today, 120, 1.5});
    m_spinnerRow->setVisible(fields.loading);
    // takeAt() hands over the layout item but leaves its widget a child of the figures widget.
    // Both are deleted, or old rows would stay on screen beneath the new ones.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* parent = m_figures->parentWidget();
    m_figures->addWidget(new WeekFigureRow(
        tr("Days settled"), QString::number(fields.settledCount) + QStringLiteral(" of 7"), true,
        parent));
    // The test is for presence: an average of 0 still gets its row, while a missing one adds
    // nothing.
    if (fields.averageKcal)
        m_figures->addWidget(new WeekFigureRow(
            tr("Average intake"), QString::number(*fields.averageKcal) + QStringLiteral(" kcal"),
            true, parent));
    if (fields.averageProteinG)
        m_figures->addWidget(new WeekFigureRow(
            tr("Average protein"), QString::number(*fields.averageProteinG) + QStringLiteral("g"),
            true, parent));
    // This row comes last when present, so it goes without a hairline.
    if (fields.weightRangeText)
        m_figures->addWidget(
            new WeekFigureRow(tr("Weight"), *fields.weightRangeText, false, parent));
    m_note->setVisible(fields.photoNote);
    update();
}

void WeekView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Auto fill is off for the page, the scroll viewport and the body, so this one fill is the
    // background behind them all.
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
    painter.fillRect(QRect(0, headerHeight - 1, width(), 1),
                     PulsePalette::color(PulseColor::PulseLine));
}
