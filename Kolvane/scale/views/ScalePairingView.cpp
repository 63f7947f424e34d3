/*
 * Shows the search for scales as one of three stacked pages: a spinner, a message about Bluetooth,
 * or the list. The model drives it through signals: a content change picks the page and rebuilds
 * the rows, a busy change rebuilds the rows only, and a naming change opens, updates or closes the
 * name alert. Clicks on rows and edits in the alert go back to the model, which holds the state;
 * the view keeps just the widgets and whether the other devices are unfolded. Showing and hiding
 * the view tell the model when the visit begins and ends.
 */
#include "scale/views/ScalePairingView.h"

#include "scale/ScalePairingModel.h"
#include "scale/views/ScaleViewPieces.h"
#include "ui/ActivitySpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/MessageSheet.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    line->setObjectName(QStringLiteral("divider"));
    // HexArgb keeps the colour's alpha in the style sheet; the default name() would give #RRGGBB
    // and lose it.
    line->setStyleSheet(QStringLiteral("background: %1")
                            .arg(PulsePalette::color(PulseColor::PulseLine).name(QColor::HexArgb)));
    return line;
}

} // namespace

ScalePairingView::ScalePairingView(std::unique_ptr<ScalePairingModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("ScalePairingView"));
    setWindowTitle(tr("Add a scale"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(16, 12, 16, 4);
    m_close = new CloseCircleButton({32, false}, this);
    connect(m_close, &CloseCircleButton::clicked, this, &ScalePairingView::closeRequested);
    bar->addWidget(m_close);
    bar->addStretch();
    bar->addWidget(
        PulseLabel::label(tr("Add a scale"), PulseFont::heavy15(), PulseColor::PulseInk, this));
    bar->addStretch();
    // Matches the 32 given to the close button on the left, so that the title sits in the middle
    // of the bar.
    bar->addSpacing(32);
    root->addLayout(bar);

    // The pages must be added in the order spinner, message, list, because refresh() picks the
    // list by its index, 2.
    m_pages = new QStackedLayout();
    root->addLayout(m_pages, 1);

    m_spinnerPage = new QWidget(this);
    auto* spinner = new QVBoxLayout(m_spinnerPage);
    spinner->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 1.0, m_spinnerPage), 0,
                       Qt::AlignCenter);
    m_pages->addWidget(m_spinnerPage);

    m_messagePage = new QWidget(this);
    auto* message = new QVBoxLayout(m_messagePage);
    message->setContentsMargins(20, 20, 20, 20);
    message->setSpacing(12);
    message->addStretch();
    // The symbol and the two empty labels are only placeholders: refresh() fills in all three each
    // time it shows this page.
    m_messageSymbol = new ScaleSymbol(QStringLiteral("xmark.circle"), 30, PulseColor::PulseInkMute,
                                      m_messagePage);
    message->addWidget(m_messageSymbol, 0, Qt::AlignHCenter);
    m_messageTitle =
        PulseLabel::label({}, PulseFont::heavy17(), PulseColor::PulseInk, m_messagePage);
    m_messageTitle->setAlignment(Qt::AlignCenter);
    message->addWidget(m_messageTitle);
    m_messageText =
        PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkSoft, m_messagePage);
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    message->addWidget(m_messageText);
    message->addStretch();
    m_pages->addWidget(m_messagePage);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, "
                                         "QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    // Has no parent at first; setWidget() below hands it to the scroll area, which then owns it.
    m_listPage = new QWidget();
    m_listPage->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(m_listPage);
    // Room under the last row, so that it does not sit on the sheet's edge.
    list->setContentsMargins(0, 0, 0, 20);
    list->setSpacing(12);
    auto* hint = new QHBoxLayout();
    hint->setContentsMargins(16, 14, 16, 0);
    hint->setSpacing(8);
    hint->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 0.6, m_listPage));
    auto* hintText = PulseLabel::label(tr("Step on your scale to wake it, then pick it below."),
                                       PulseFont::medium10(), PulseColor::PulseInkMute, m_listPage);
    hintText->setWordWrap(true);
    hint->addWidget(hintText, 1);
    list->addLayout(hint);
    m_searching = PulseLabel::label(tr("Searching for scales nearby…"), PulseFont::regular14(),
                                    PulseColor::PulseInkSoft, m_listPage);
    m_searching->setAlignment(Qt::AlignCenter);
    m_searching->setContentsMargins(0, 20, 0, 0);
    list->addWidget(m_searching);
    // A layout of its own keeps the place of the scale rows between the hint and the button below,
    // however often rebuildLists() empties and refills it.
    m_scalesLayout = new QVBoxLayout();
    m_scalesLayout->setSpacing(0);
    list->addLayout(m_scalesLayout);

    auto* more = new PlainRowButton(m_listPage);
    auto* moreLayout = new QHBoxLayout(more);
    moreLayout->setContentsMargins(16, 14, 16, 0);
    auto* moreText = PulseLabel::label(tr("Not seeing your scale?"), PulseFont::regular14(),
                                       PulseColor::PulseBlue, more);
    PlainRowButton::passClicks(moreText);
    moreLayout->addWidget(moreText);
    moreLayout->addStretch();
    more->setAccessibleName(tr("Not seeing your scale?"));
    m_moreButton = more;
    list->addWidget(more);
    m_devicesBox = new QWidget(m_listPage);
    m_devicesLayout = new QVBoxLayout(m_devicesBox);
    m_devicesLayout->setContentsMargins(16, 0, 16, 0);
    m_devicesLayout->setSpacing(0);
    m_devicesBox->setVisible(false);
    list->addWidget(m_devicesBox);
    list->addStretch();
    scroll->setWidget(m_listPage);
    m_pages->addWidget(scroll);

    // Only the box's visibility changes here. rebuildLists() fills it while it is hidden too, so
    // unfolding needs no rebuild, and a rebuild leaves the box folded or unfolded as it was.
    connect(more, &QAbstractButton::clicked, this, [this] {
        m_showAllDevices = !m_showAllDevices;
        m_devicesBox->setVisible(m_showAllDevices);
    });
    connect(m_model.get(), &ScalePairingModel::contentChanged, this, &ScalePairingView::refresh);
    // Being busy affects only the icon at the end of a scale's row, so the page is not chosen
    // again.
    connect(m_model.get(), &ScalePairingModel::busyChanged, this, &ScalePairingView::rebuildLists);
    connect(m_model.get(), &ScalePairingModel::namingChanged, this, &ScalePairingView::syncAlert);
    connect(m_model.get(), &ScalePairingModel::closeRequested, this,
            &ScalePairingView::closeRequested);
    resize(420, 560);
    // Sets the first page by hand, from the state the model already has, without waiting for a
    // signal.
    refresh();
}

// An alert still open is cut off before it is closed. Otherwise the close could run the finished
// handler, which calls the model and through it syncAlert(), on a view that is being destroyed.
ScalePairingView::~ScalePairingView() {
    if (m_alertSheet) {
        m_alertSheet->disconnect(this);
        if (m_alert)
            m_alert->disconnect(this);
        m_alertSheet->close();
    }
}

// The list is what remains when the other two are ruled out: its page in the stack is the scroll
// area, so a comparison with m_listPage would never match.
QString ScalePairingView::page() const {
    QWidget* current = m_pages->currentWidget();
    if (current == m_spinnerPage)
        return QStringLiteral("spinner");
    if (current == m_messagePage)
        return QStringLiteral("message");
    return QStringLiteral("list");
}

QString ScalePairingView::messageTitle() const {
    return m_messageTitle->text();
}

QString ScalePairingView::emptyScalesText() const {
    // isVisibleTo() asks whether the label would show if the list page did. The answer therefore
    // holds while another page is in front or the whole view is hidden.
    return m_searching->isVisibleTo(m_listPage) ? m_searching->text() : QString();
}

void ScalePairingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
}

void ScalePairingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and does not end the visit. showEvent() makes no such distinction, so appeared() can be
    // called again with no left() in between.
    if (!event->spontaneous())
        m_model->left();
}

void ScalePairingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

// Chooses the page from the radio's state alone. The rows are rebuilt whichever page is in front,
// so the list is already current when Bluetooth comes on.
void ScalePairingView::refresh() {
    using State = ScaleBLEManager::BluetoothState;
    const State state = m_model->radioState();
    const auto showMessage = [this](const QString& symbol, const QString& title,
                                    const QString& text) {
        m_messageSymbol->setSymbol(symbol, PulseColor::PulseInkMute);
        m_messageTitle->setText(title);
        m_messageText->setText(text);
        m_pages->setCurrentWidget(m_messagePage);
    };
    switch (state) {
    case State::unknown:
        m_pages->setCurrentWidget(m_spinnerPage);
        break;
    case State::unsupported:
        showMessage(QStringLiteral("xmark.circle"), tr("Bluetooth unavailable"),
                    tr("This device can't connect to a Bluetooth scale."));
        break;
    case State::unauthorized:
        showMessage(QStringLiteral("lock.fill"), tr("Allow Bluetooth"),
                    tr("Allow Bluetooth for Kolvane in Settings › Kolvane so it can find your "
                       "scale."));
        break;
    case State::poweredOff:
        showMessage(QStringLiteral("wifi.slash"), tr("Turn on Bluetooth"),
                    tr("Kolvane needs Bluetooth to find your scale. Turn it on in Control Center "
                       "or Settings."));
        break;
    case State::poweredOn:
        // Chosen by index because the scroll area is a local variable of the constructor and
        // m_listPage is only the widget inside it.
        m_pages->setCurrentIndex(2);
        break;
    }
    rebuildLists();
}

void ScalePairingView::rebuildLists() {
    // m_rowWidgets holds every widget the last pass put into the two layouts. Deleting a widget
    // also removes its layout item and its children, so both layouts start empty again. The two
    // row lists point to some of the same widgets and have to be cleared along with it, or they
    // would dangle.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    m_scaleRows.clear();
    m_deviceRows.clear();

    const auto& scales = m_model->discovered();
    m_searching->setVisible(scales.isEmpty());
    for (const auto& scale : scales) {
        auto* row = new PlainRowButton(m_listPage);
        row->setAccessibleName(scale.displayName);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(12);
        layout->addWidget(
            new ScaleSymbol(QStringLiteral("scalemass.fill"), 16, PulseColor::PulseBlue, row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        auto* name =
            PulseLabel::label(scale.displayName, PulseFont::heavy15(), PulseColor::PulseInk, row);
        auto* subtitle = PulseLabel::label(m_model->scaleSubtitle(scale.driverID),
                                           PulseFont::medium10(), PulseColor::PulseInkMute, row);
        PlainRowButton::passClicks(name);
        PlainRowButton::passClicks(subtitle);
        texts->addWidget(name);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        // The spinner takes the place of the plus sign while this scale is being added. The row's
        // click stays connected in both cases, so it is the model that decides what a further
        // click does.
        if (m_model->isAdding(scale.id)) {
            auto* spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6, row);
            PlainRowButton::passClicks(spinner);
            layout->addWidget(spinner);
        } else {
            layout->addWidget(new ScaleSymbol(QStringLiteral("plus.circle.fill"), 18,
                                              PulseColor::PulseBlue, row));
        }
        // The handler gets a copy, as `scale` refers to the model's list, which can have changed
        // by the time of the click.
        const auto picked = scale;
        connect(row, &QAbstractButton::clicked, this,
                [this, picked] { m_model->selectScale(picked); });
        m_scalesLayout->addWidget(row);
        QWidget* line = divider(m_listPage);
        m_scalesLayout->addWidget(line);
        // The divider is recorded with its row; left out, it would stay behind at the next rebuild
        // and the lines would pile up.
        m_rowWidgets << row << line;
        m_scaleRows << row;
    }

    const auto devices = m_model->otherDevices();
    if (devices.isEmpty()) {
        auto* none =
            PulseLabel::label(tr("No other Bluetooth devices nearby. Make sure the scale is awake "
                                 "(step on it) and close by."),
                              PulseFont::medium10(), PulseColor::PulseInkMute, m_devicesBox);
        none->setWordWrap(true);
        none->setContentsMargins(0, 8, 0, 8);
        m_devicesLayout->addWidget(none);
        // The placeholder is tracked like a row, so it disappears at the next rebuild once a
        // device has turned up. It is not added to m_deviceRows, which holds real devices only.
        m_rowWidgets << none;
    }
    for (const auto& device : devices) {
        auto* row = new PlainRowButton(m_devicesBox);
        row->setAccessibleName(device.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(12);
        layout->addWidget(new ScaleSymbol(QStringLiteral("dot.radiowaves.left.and.right"), 14,
                                          PulseColor::PulseInkMute, row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        auto* name =
            PulseLabel::label(device.name, PulseFont::heavy14(), PulseColor::PulseInk, row);
        QFont mono = PulseFont::makeSystem(10, QFont::Bold);
        // The hint guides Qt to a fixed-width substitute where no font family is called
        // "monospace".
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        auto* detail = PulseLabel::label(ScalePairingModel::deviceDetail(device), mono,
                                         PulseColor::PulseInkSoft, row);
        auto* pair = PulseLabel::label(tr("Pair"), mono, PulseColor::PulseBlue, row);
        for (QWidget* child : {static_cast<QWidget*>(name), static_cast<QWidget*>(detail),
                               static_cast<QWidget*>(pair)})
            PlainRowButton::passClicks(child);
        texts->addWidget(name);
        texts->addWidget(detail);
        layout->addLayout(texts, 1);
        layout->addWidget(pair);
        const auto picked = device;
        connect(row, &QAbstractButton::clicked, this,
                [this, picked] { m_model->selectDevice(picked); });
        m_devicesLayout->addWidget(row);
        m_rowWidgets << row;
        m_deviceRows << row;
    }
}

// Brings the alert in line with the model at each naming change. If naming has ended, an open
// alert is closed; if it is open and the alert is up, only the text is matched; if it is open
// without an alert, one is built.
void ScalePairingView::syncAlert() {
    if (!m_model->namingOpen()) {
        if (m_alertSheet)
            m_alertSheet->close();
        return;
    }
    if (m_alert) {
        // The text is set only when it differs. Typing reaches the model through setLabel(), and
        // if that signals back here, a needless setText() would throw the cursor to the end of the
        // field in the middle of an edit.
        if (m_alert->field() && m_alert->field()->text() != m_model->label())
            m_alert->field()->setText(m_model->label());
        return;
    }
    // An alert of the window's own, stacked over this sheet: it covers the
    // list rather than drawing over a part of it.
    auto* alert = new MessageSheet(
        tr("Name this scale"), tr("Give it a name so you can tell your scales apart."),
        {{tr("Cancel"), MessageSheet::Role::cancel}, {tr("Add"), MessageSheet::Role::primary}});
    alert->setObjectName(QStringLiteral("ScaleNameAlert"));
    QLineEdit* field = alert->addField(tr("Scale name"), m_model->label());
    // Connected after addField() has put in the starting label, so only later changes are written
    // to the model.
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->setLabel(text); });
    // Set before the alert is presented, so that a naming change arriving meanwhile finds this
    // alert and does not build a second one.
    m_alert = alert;
    // "Add" runs the add; any way the alert goes (Escape included) ends the
    // naming.
    connect(alert, &MessageSheet::finished, this, [this](int answer) {
        // Both pointers are emptied before the model is called. confirmAdd() and cancelNaming()
        // may signal a naming change, and syncAlert() must not then find the alert that has just
        // finished.
        m_alert.clear();
        m_alertSheet.clear();
        // The 1 stands for "Add", second in the button list above when counting from 0, so
        // reordering the buttons means changing this test. Any other answer cancels.
        if (answer == 1)
            m_model->confirmAdd();
        else
            m_model->cancelNaming();
    });
    m_alertSheet = MessageSheet::present(alert, this, QStringLiteral("ScaleNameAlertSheet"));
}
