/*
 * Lays out the chat drawer as a column of header, body-gauge card, scrolling history and footer,
 * and forwards input to the ChatDrawerModel it owns. Values come back through the model's changed
 * signal into refresh, while the history model's row signals edit the row widgets in place. Those
 * widgets stand in pairs of row and divider, an order the history handlers rely on. fitGauge
 * shares the height between gauge and history after resizes, layout requests and row insertions or
 * updates. The sheets and the icon alert report their outcome to the model.
 */
#include "app/views/ChatDrawerView.h"

#include "app/state/DrawerHistoryModel.h"
#include "chat/views/DrawerDayRow.h"
#include "chat/views/GenderSelectSheet.h"
#include "chat/views/PlanAheadPickerSheet.h"
#include "chat/views/SheetSyncLine.h"
#include "ui/Appearance.h"
#include "ui/BodyGauge.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MessageSheet.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <climits>
#include <functional>

namespace {

// A face painted by a function; the whole rectangle takes the tap.
class PaintedButton : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    // The size becomes the minimum under a fixed policy, and sizeHint returns that minimum, so a
    // later setMinimumSize changes what the layout gives the button. The paint function must be
    // callable, as it runs at each paint; the tap function may be empty, which makes the widget a
    // mere picture.
    PaintedButton(QSize size, Painter paint, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
        , m_onTap(std::move(onTap)) {
        setMinimumSize(size);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        resize(size);
    }
    void setPainter(Painter paint) {
        m_paint = std::move(paint);
        update();
    }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, rect());
    }
    // The tap fires on release, and only while the pointer is still inside, so dragging off the
    // button cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            m_onTap)
            m_onTap();
    }
    // Space and Return do what a tap does. Other keys go to the base class, which leaves them
    // unaccepted, so Escape on a focused button travels up to the drawer and closes it.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_onTap) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    Painter m_paint;
    std::function<void()> m_onTap;
};

// The arguments are captured by value, so the returned function can outlive this call inside a
// button. The colour role becomes a shade only while drawing, so a repaint picks up the current
// scheme.
PaintedButton::Painter symbolFace(const QString& symbol, qreal pointSize, PulseColor colour) {
    return [=](QPainter& painter, const QRectF& box) {
        TemplateImage::paintSymbol(painter, symbol, box.center(), pointSize,
                                   PulsePalette::color(colour));
    };
}

// A hairline in a palette colour, inset from the leading edge.
class DividerLine : public QWidget {
public:
    DividerLine(PulseColor colour, int inset, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
        , m_inset(inset) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // With an inset of 14 in a width of 300, the line is 286 wide and ends at the trailing
        // edge.
        QPainter(this).fillRect(QRect(m_inset, 0, width() - m_inset, 1),
                                PulsePalette::color(m_colour));
    }

private:
    PulseColor m_colour;
    int m_inset;
};

QWidget* divider(PulseColor colour, QWidget* parent, int leadingInset = 0) {
    return new DividerLine(colour, leadingInset, parent);
}

// A value other than "light" and "dark" counts as the device setting. themeName has the same cases
// and must stay in step, since one gives the theme button's face and the other its accessible name
// and tooltip.
QString themeSymbol(const QString& preference) {
    if (preference == u"light")
        return QStringLiteral("sun.max.fill");
    if (preference == u"dark")
        return QStringLiteral("moon.fill");
    return QStringLiteral("iphone");
}

QString themeName(const QString& preference) {
    if (preference == u"light")
        return QObject::tr("Light");
    if (preference == u"dark")
        return QObject::tr("Dark");
    return QObject::tr("Device");
}

} // namespace

ChatDrawerView::ChatDrawerView(std::unique_ptr<ChatDrawerModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // Ownership passes from the unique_ptr to Qt: once released, the model is a child of the
    // drawer and is deleted with it.
    m_model->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: brand and account; week button and streak badge at the trailing edge.
    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 16, 14, 12);
    headerLayout->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* brand = new PulseLabel(QStringLiteral("Kolvane"), header);
    brand->setFont(PulseFont::heavy17());
    brand->setColor(PulseColor::PulseInk);
    top->addWidget(brand);
    top->addStretch();
    m_account = new PaintedButton(
        QSize(36, 36),
        [this](QPainter& painter, const QRectF& box) {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 1));
            // The half-pixel inset puts the whole 1 pixel stroke inside the box; without it half
            // of the line would be clipped at the edges.
            painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setFont(PulseFont::makeSystem(13, QFont::ExtraBold));
            painter.drawText(box, Qt::AlignCenter, m_model->accountInitials());
        },
        [this] { m_model->openAccount(); }, header);
    m_account->setAccessibleName(tr("Account"));
    top->addWidget(m_account);
    headerLayout->addLayout(top);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    second->addStretch();
    m_week = new PaintedButton(
        QSize(40, 40), symbolFace(QStringLiteral("calendar"), 16, PulseColor::PulseInkSoft),
        [this] { m_model->openWeekView(); }, header);
    m_week->setAccessibleName(tr("See this week"));
    second->addWidget(m_week);
    m_streak = new PaintedButton(
        QSize(40, 40),
        [this](QPainter& painter, const QRectF& box) {
            const qint64 count = m_model->streakCount();
            const QColor colour =
                PulsePalette::color(count >= 1 ? PulseColor::PulseBlue : PulseColor::PulseInkMute);
            const QFont font = PulseFont::makeSystemVariant(14, QFont::ExtraBold,
                                                            PulseFont::Variant::monospacedDigits);
            const QString text = QString::number(count);
            // Bolt, gap and number are centred as one group. With a bolt 14 wide and a number 18
            // wide the group is 14 + 3 + 18 = 35, so in the 40 pixel box it starts at 20 - 17.5 =
            // 2.5 and the number at 19.5.
            const qreal bolt = TemplateImage::symbolBox(12);
            const qreal width = bolt + 3 + QFontMetrics(font).horizontalAdvance(text);
            const qreal left = box.center().x() - width / 2;
            TemplateImage::paintSymbol(painter, QStringLiteral("bolt.fill"),
                                       QPointF(left + bolt / 2, box.center().y()), 12, colour);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(left + bolt + 3, box.top(), width, box.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
        },
        [this] { openStreakPopover(); }, header);
    second->addWidget(m_streak);
    headerLayout->addLayout(second);
    column->addWidget(header);

    // Body-gauge card, with the app-icon offer badge at its top-trailing corner.
    m_gaugeCard = new QWidget(this);
    auto* card = new QVBoxLayout(m_gaugeCard);
    card->setContentsMargins(14, 8, 14, 14);
    card->setSpacing(6);
    auto* square = new QWidget(m_gaugeCard);
    m_gaugeSquare = square;
    square->setFixedSize(128, 128);
    m_gauge = new BodyGauge({}, square);
    m_gauge->setGeometry(0, 0, 128, 128);
    // The whole square is the button that opens the gender sheet.
    m_genderButton = new PaintedButton(
        QSize(128, 128), [](QPainter&, const QRectF&) {}, [this] { openGenderSheet(); }, square);
    m_genderButton->setObjectName(QStringLiteral("genderButton"));
    // The button is created after the gauge and so lies above it in the square: it takes the
    // clicks, and its empty face lets the gauge show through.
    m_genderButton->setGeometry(0, 0, 128, 128);
    m_genderButton->setAccessibleName(tr("Change gender"));
    m_genderButton->setAccessibleDescription(tr("Sets the body gauge artwork"));
    m_iconBadge = new PaintedButton(
        QSize(24, 24),
        [](QPainter& painter, const QRectF& box) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor::PulseBg));
            painter.drawEllipse(box.adjusted(2, 2, -2, -2));
            TemplateImage::paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"),
                                       box.center(), 14,
                                       PulsePalette::color(PulseColor::PulseWarn));
        },
        [this] { openIconAlert(); }, square);
    // The badge spans x 106 to 130, but its circle is drawn with an inset of 2, so the circle's
    // right edge meets the square's at 128. fitGauge repeats this sum with the current side.
    m_iconBadge->move(128 - 24 + 2, -2 + 2);
    // The badge has to lie above the gender button, which covers the whole square and would
    // otherwise take its taps.
    m_iconBadge->raise();
    m_iconBadge->setAccessibleName(tr("Match app icon to gender"));
    m_iconBadge->setAccessibleDescription(tr("Offers to change your Home Screen icon"));
    card->addWidget(square, 0, Qt::AlignHCenter);
    m_gaugeFigures = new PulseLabel(QString(), m_gaugeCard);
    // The figures come as two styled spans, which plain text would show as markup.
    m_gaugeFigures->setTextFormat(Qt::RichText);
    card->addWidget(m_gaugeFigures, 0, Qt::AlignHCenter);
    m_gaugeTitle = new PulseLabel(QString(), m_gaugeCard);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(m_gaugeTitle);
    card->addWidget(m_gaugeTitle, 0, Qt::AlignHCenter);
    column->addWidget(m_gaugeCard);
    column->addWidget(divider(PulseColor::PulseLine, this));

    // History.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* history = new QWidget(scroll);
    history->setAutoFillBackground(false);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(0);
    m_history = scroll;
    auto* historyHeader = new QHBoxLayout;
    m_historyHeader = historyHeader;
    historyHeader->setContentsMargins(14, 16, 14, 8);
    historyHeader->setSpacing(8);
    auto* title = new PulseLabel(tr("HISTORY"), history);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(title);
    historyHeader->addWidget(title);
    historyHeader->addStretch();
    m_planAhead = new PaintedButton(
        QSize(28, 28), symbolFace(QStringLiteral("plus"), 14, PulseColor::PulseInkSoft),
        [this] { openPlanAhead(); }, history);
    m_planAhead->setAccessibleName(tr("Plan a future day"));
    historyHeader->addWidget(m_planAhead);
    historyLayout->addLayout(historyHeader);
    m_rowsHost = new QWidget(history);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Up and Down go from day to day, as Tab does.
    KeyboardPolicy::setArrowList(m_rowsHost);
    historyLayout->addWidget(m_rowsHost);
    // The stretch takes the height left over, so a short history stays at the top instead of
    // spreading out.
    historyLayout->addStretch();
    scroll->setWidget(history);
    // The scroll area fills the widget it is given; the drawer's own background shows instead.
    history->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The stretch factor of 1 gives the history the extra height, while the header, the card and
    // the footer keep their own.
    column->addWidget(scroll, 1);

    // Footer.
    column->addWidget(divider(PulseColor::PulseLine, this));
    m_sheetSync = new SheetSyncLine(m_model->sheetSync(), this);
    m_sheetSync->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_sheetSync);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 12, 14, 12);
    footer->setSpacing(8);
    m_version = new PulseLabel(m_model->versionFooterText(), this);
    m_version->setFont(
        PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced));
    static_cast<PulseLabel*>(m_version)->setColor(PulseColor::PulseInkMute);
    footer->addWidget(m_version);
    footer->addStretch();
    m_theme = new PaintedButton(
        QSize(32, 32),
        [this](QPainter& painter, const QRectF& box) {
            // The symbol is chosen at each paint because the preference can change; symbolFace
            // builds a painter that is run at once.
            symbolFace(themeSymbol(m_model->themePreference()), 16,
                       PulseColor::PulseInkSoft)(painter, box);
        },
        [this] { m_model->cycleTheme(); }, this);
    m_theme->setAccessibleDescription(tr("Cycles between device, light, and dark"));
    footer->addWidget(m_theme);
    column->addLayout(footer);

    connect(m_model, &ChatDrawerModel::changed, this, &ChatDrawerView::refresh);
    // A theme picked in the model takes effect here, where the preference is handed on to
    // Appearance.
    connect(m_model, &ChatDrawerModel::themeChosen, this, [](const QString& preference) {
        Appearance::current().setThemePreference(preference);
    });
    DrawerHistoryModel* rows = &m_model->history();
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(rows, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                moveRow(from, to);
            });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                updateRows(first.row(), last.row());
            });
    connect(rows, &QAbstractItemModel::modelReset, this, &ChatDrawerView::resetRows);
    // Rows already in the model send no signal, so they are inserted by hand. With no rows the
    // last index is -1 and the loop does not run.
    insertRows(0, rows->rowCount() - 1);
    Appearance::current().followColorScheme(this, [this] { recolorRows(); });
    // Fills in the gauge figures, accessible names and tooltip for the first time, without waiting
    // for a changed signal.
    refresh();
}

// Dividers share the layout with the day rows, so the cast picks out the rows; the list comes out
// in display order.
QList<DrawerDayRow*> ChatDrawerView::rows() const {
    QList<DrawerDayRow*> rows;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto* row = dynamic_cast<DrawerDayRow*>(m_rowsLayout->itemAt(i)->widget()))
            rows << row;
    return rows;
}

// A control inside the drawer that already has the focus keeps it. When no widget has it,
// isAncestorOf gets null and answers false, so the drawer takes the keyboard then too.
void ChatDrawerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Take the keyboard so that Escape reaches the drawer.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    m_model->appeared();
}

bool ChatDrawerView::event(QEvent* event) {
    // The base class handles the event first. Changes made by fitGauge can cause another layout
    // request, but the rounds end once a pass finds the side and the visibility as they should be.
    const bool handled = QWidget::event(event);
    // A banner that comes or goes, or the gauge card, changes what is left for
    // the history.
    if (event->type() == QEvent::LayoutRequest)
        fitGauge();
    return handled;
}

void ChatDrawerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitGauge();
}

// The history keeps room for a few whole rows under its heading: in a
// short window the body gauge's picture gives way, growing smaller down to
// half its size and then leaving its figures alone in the card.
void ChatDrawerView::fitGauge() {
    constexpr int fullSide = 128;
    constexpr int smallestSide = 64;
    constexpr int keptRows = 3;
    // isVisibleTo asks whether the card would show along with the drawer, so measuring also works
    // before the drawer is on screen, when isVisible would be false. Without a height, or with the
    // card hidden, there is no room to share out.
    if (height() <= 0 || !m_gaugeCard->isVisibleTo(this))
        return;
    // The tallest row (a day with a second line) and its divider; before the
    // first rows come, about as tall.
    int rowHeight = 0;
    for (const DrawerDayRow* row : rows())
        rowHeight = std::max(rowHeight, row->sizeHint().height() + 1);
    if (rowHeight == 0)
        rowHeight = 56;
    // The height the history is to keep: with a heading of 40 and rows of 56 including the
    // divider, 40 + 3 * 56 = 208.
    const int wanted = m_historyHeader->sizeHint().height() + keptRows * rowHeight;
    const int gap = m_gaugeCard->layout()->spacing();
    // A hidden square takes no space in the card, so it counts only while shown. The result below
    // is then the same whether the picture is visible or not, which keeps it from switching back
    // and forth.
    const int squareRoom = m_gaugeSquare->isVisibleTo(this) ? m_gaugeSquare->height() + gap : 0;
    // What the column takes besides the history and the picture (a wrapped
    // banner as tall as it is at the drawer's width).
    const int column = layout()->hasHeightForWidth() ? layout()->heightForWidth(width())
                                                     : layout()->sizeHint().height();
    // Takes the history and the picture out of the column's height, which leaves the header, the
    // gauge's texts, the footer and the other fixed parts.
    const int others = column - m_history->sizeHint().height() - squareRoom;
    // With a height of 700, 380 for the others, 208 wanted and a gap of 6, spare is 106 and the
    // picture gets a side of 106. At a height of 800 spare is 206 and the side stops at 128; at
    // 650 it is 56, below 64, and the picture is hidden.
    const int spare = height() - others - wanted - gap;
    const int side = std::min(fullSide, spare);
    const bool fits = side >= smallestSide;
    // Acting only on a changed side ends the chain of layout requests that resizing sets off. When
    // the picture does not fit, m_gaugeSide keeps the last side that did.
    if (fits && side != m_gaugeSide) {
        m_gaugeSide = side;
        m_gaugeSquare->setFixedSize(side, side);
        // The minimum has to drop before the geometry: the button was made with a minimum of 128,
        // and setGeometry does not go below the minimum.
        m_genderButton->setMinimumSize(side, side);
        m_genderButton->setGeometry(0, 0, side, side);
        m_iconBadge->move(side - 24 + 2, -2 + 2);
        // Hands the new side to the gauge, which receives its size with its other fields.
        refreshGaugeCard();
    }
    if (fits != m_gaugeSquare->isVisibleTo(this))
        m_gaugeSquare->setVisible(fits);
}

void ChatDrawerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_model->closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The painted buttons read the model while drawing, so update() is enough for them; the accessible
// names and the tooltip are stored strings and must be set again. History rows are not touched
// here, as they follow the history model's own signals.
void ChatDrawerView::refresh() {
    refreshGaugeCard();
    m_account->update();
    m_streak->setAccessibleName(tr("%1 day streak").arg(m_model->streakCount()));
    m_streak->update();
    const QString preference = m_model->themePreference();
    m_theme->setAccessibleName(tr("Theme: ") + themeName(preference));
    m_theme->setToolTip(m_theme->accessibleName());
    m_theme->update();
}

// The rows follow the history model row by row: each row widget stands at
// twice its index in the layout, its divider after it.
DrawerDayRow::Fields ChatDrawerView::rowFields(int index) const {
    // New and changed rows both get their fields here, so the two cannot differ in what they show.
    const DrawerHistoryModel& history = m_model->history();
    const DrawerHistoryModel::Row& row = history.row(index);
    return {row.day, row.flags.isCurrent, row.flags.isStreaming, row.flags.isUnread, history.now()};
}

void ChatDrawerView::insertRows(int first, int last) {
    // Going upwards keeps each position valid: rows 2 and 3 land at 4, 5, 6 and 7, and what stood
    // at 4 and after moves behind them.
    for (int i = first; i <= last; ++i) {
        auto* row = new DrawerDayRow(rowFields(i), m_rowsHost);
        connect(row, &DrawerDayRow::tapped, m_model, &ChatDrawerModel::selectHistoryDay);
        m_rowsLayout->insertWidget(2 * i, row);
        m_rowsLayout->insertWidget(2 * i + 1, divider(PulseColor::PulseLineSoft, m_rowsHost, 14));
        // A child made while its parent is already on screen starts hidden; this shows it now
        // rather than when the layout gets to it.
        row->show();
    }
    // The history's rows lie in its scroll area, whose layout the drawer's
    // does not hear: a taller row may want more room.
    fitGauge();
    update();
}

void ChatDrawerView::removeRows(int first, int last) {
    // Going from the last row back leaves the positions still to be visited unshifted. For rows 1
    // to 2 the items are taken at 4, 4, 2 and 2, because each divider moves into its row's place
    // once the row is out.
    for (int i = last; i >= first; --i) {
        for (int piece = 0; piece < 2; ++piece) {
            QLayoutItem* item = m_rowsLayout->takeAt(2 * i);
            // takeAt gives back only the layout item. The widget is still a child of m_rowsHost
            // and would stay on screen, so it is deleted too, and first, since it is reached
            // through the item.
            delete item->widget();
            delete item;
        }
    }
    update();
}

void ChatDrawerView::moveRow(int from, int to) {
    QLayoutItem* rowItem = m_rowsLayout->takeAt(2 * from);
    // The first takeAt has closed the gap, so the divider now stands where its row was: for row 2
    // both come from position 4.
    QLayoutItem* lineItem = m_rowsLayout->takeAt(2 * from);
    QWidget* row = rowItem->widget();
    QWidget* line = lineItem->widget();
    // Deleting a layout item leaves its widget alive, so the same two widgets can go back in below
    // and the row keeps its state.
    delete rowItem;
    delete lineItem;
    m_rowsLayout->insertWidget(2 * to, row);
    m_rowsLayout->insertWidget(2 * to + 1, line);
}

// Relies on the layout holding a pair for each index given. The gauge is fitted again afterwards
// because new fields can change a row's height.
void ChatDrawerView::updateRows(int first, int last) {
    for (int i = first; i <= last; ++i)
        if (auto* row = dynamic_cast<DrawerDayRow*>(m_rowsLayout->itemAt(2 * i)->widget()))
            row->setFields(rowFields(i));
    fitGauge();
}

void ChatDrawerView::resetRows() {
    // The old count comes from the layout, because the model already holds its new rows when
    // modelReset arrives. Six items mean rows 0 to 2; an empty layout gives -1 and removes
    // nothing.
    removeRows(0, m_rowsLayout->count() / 2 - 1);
    insertRows(0, m_model->history().rowCount() - 1);
}

// The dividers take the scheme's colour when made; the rows repaint in place.
void ChatDrawerView::recolorRows() {
    for (int i = 0; i < m_rowsLayout->count() / 2; ++i) {
        // Each new divider goes in at the odd position its predecessor left, so the pairs stay
        // intact: the line of row 1 is taken from 3 and replaced at 3.
        QLayoutItem* item = m_rowsLayout->takeAt(2 * i + 1);
        delete item->widget();
        delete item;
        m_rowsLayout->insertWidget(2 * i + 1, divider(PulseColor::PulseLineSoft, m_rowsHost, 14));
    }
    updateRows(0, m_model->history().rowCount() - 1);
}

// Visibility is settled before the early return, so a hidden card is left with its old figures and
// gets new ones when a refresh shows it again.
void ChatDrawerView::refreshGaugeCard() {
    m_gaugeCard->setVisible(m_model->showsBodyGauge());
    m_iconBadge->setVisible(m_model->iconOfferVisible());
    if (!m_model->showsBodyGauge())
        return;
    const ChatDrawerModel::GaugeFigures figures = m_model->gaugeFigures();
    const qint64 target = figures.target;
    const qint64 eaten = figures.eaten;
    // The figures are 64-bit and the gauge is given ints, so a value out of range is held at the
    // limit instead of wrapping: 3000000000 becomes 2147483647. The text below prints the full
    // figures.
    const auto clampInt = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    BodyGauge::Fields gauge;
    gauge.value = clampInt(eaten);
    gauge.target = clampInt(target);
    gauge.femaleFigure = figures.femaleFigure;
    // Uses the side that fitGauge last settled on, so a refresh from the model does not undo the
    // shrinking.
    gauge.size = m_gaugeSide;
    m_gauge->setFields(gauge);
    // Numbers only, built as escaped text: nothing from outside is read as markup.
    const QColor ink = PulsePalette::color(PulseColor::PulseInk);
    const QColor mute = PulsePalette::color(PulseColor::PulseInkMute);
    // The four strings are filled in with a single arg call: 1200 eaten of a target of 2000 reads
    // "1200 / 2000 kcal", with the first number larger.
    m_gaugeFigures->setText(
        QStringLiteral("<span style=\"font-size:18px; font-weight:600; color:%1\">%2</span>"
                       "<span style=\"font-size:11px; color:%3\"> / %4 kcal</span>")
            .arg(ink.name(), QString::number(eaten), mute.name(), QString::number(target)));
    m_gaugeTitle->setText(m_model->gaugeTitle());
}

void ChatDrawerView::openIconAlert() {
    auto* alert = new MessageSheet(tr("Match your app icon?"),
                                   tr("Update your Home Screen icon to match your gauge."),
                                   {{tr("Yes"), MessageSheet::Role::primary},
                                    {tr("No"), MessageSheet::Role::secondary},
                                    {tr("Cancel"), MessageSheet::Role::cancel}});
    alert->setObjectName(QStringLiteral("iconAlert"));
    // The answer is the button's place in the list above, so the list and these cases must keep
    // the same order. Cancel, at 2, matches neither, and the model is told nothing.
    connect(alert, &MessageSheet::finished, this, [this](int answer) {
        if (answer == 0)
            m_model->acceptIconOffer();
        else if (answer == 1)
            m_model->declineIconOffer();
    });
    MessageSheet::present(alert, this, QStringLiteral("iconAlertSheet"));
}

void ChatDrawerView::openStreakPopover() {
    // A second request while the popover is up does nothing.
    if (m_popover)
        return;
    auto* popover = new QFrame(this, Qt::Popup);
    // A Qt::Popup window closes on a press outside it, and with this attribute closing also
    // deletes it.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFixedWidth(280);
    QPalette colours = popover->palette();
    colours.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseSurface2));
    popover->setPalette(colours);
    popover->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The tap function is empty, so the bolt is only a picture here.
    auto* bolt = new PaintedButton(
        QSize(18, 18), symbolFace(QStringLiteral("bolt.fill"), 14, PulseColor::PulseBlue), {},
        popover);
    row->addWidget(bolt);
    auto* count = new PulseLabel(QString::number(m_model->streakCount()), popover);
    count->setFont(
        PulseFont::makeSystemVariant(20, QFont::ExtraBold, PulseFont::Variant::monospacedDigits));
    count->setColor(PulseColor::PulseInk);
    row->addWidget(count);
    auto* days = new PulseLabel(tr("day streak"), popover);
    days->setFont(PulseFont::regular14());
    days->setColor(PulseColor::PulseInkSoft);
    row->addWidget(days);
    row->addStretch();
    layout->addLayout(row);
    auto* rule = new PulseLabel(
        tr("Consecutive days you hit every macro target, within 5 g of protein, fat, and carbs."),
        popover);
    rule->setFont(PulseFont::regular14());
    rule->setColor(PulseColor::PulseInkSoft);
    rule->setWordWrap(true);
    layout->addWidget(rule);
    // The width is fixed and the rule text wraps, so the height is known only once the layout has
    // been measured.
    popover->adjustSize();
    // The popover is centred under the streak badge: with the badge's centre at x 300 and a width
    // of 280 its left edge is at 160, and its top lies 4 pixels below the badge.
    const QPoint anchor = m_streak->mapToGlobal(QPoint(m_streak->width() / 2, m_streak->height()));
    popover->move(anchor.x() - popover->width() / 2, anchor.y() + 4);
    m_popover = popover;
    popover->show();
}

void ChatDrawerView::openPlanAhead() {
    ChatDrawerModel* model = m_model;
    // The sheet gets a function rather than a date, so each call returns the model's answer at
    // that moment, not one fixed when the sheet was opened.
    auto* sheet = new PlanAheadPickerSheet([model] { return model->planAheadFirstDay(); });
    connect(sheet, &PlanAheadPickerSheet::dayConfirmed, this,
            [this](const QString& day) { m_model->confirmPlanAhead(day); });
    // A sheet of the window, over the drawer it was opened from.
    SheetOverlay::present(sheet, this, QStringLiteral("PlanAheadPanel"), QSize(420, 460));
}

void ChatDrawerView::openGenderSheet() {
    // One gender sheet at a time: a further tap on the gauge is ignored while m_genderSheet is
    // set.
    if (m_genderSheet)
        return;
    auto* sheet = new GenderSelectSheet(m_model->makeGenderSelectModel());
    // A sheet of the window, over the drawer it was opened from.
    QDialog* panel = SheetOverlay::present(sheet, this, QStringLiteral("GenderSelectPanel"));
    // finished is sent whether the panel is accepted or rejected, so the icon state is read again
    // after a cancel as well.
    connect(panel, &QDialog::finished, m_model, &ChatDrawerModel::refreshIconState);
    m_genderSheet = sheet;
}

// This fill is also what shows behind the history, whose viewport and content paint no background.
void ChatDrawerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}
