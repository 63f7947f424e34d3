/*
 * Shows the weigh-in history as one painted widget inside a scroll area, with a selection bar
 * below it. Clicks, keys, long presses and the row menu become calls on the list model, and the
 * model's signals come back as a new row layout, a repaint or a refresh of the title and bar.
 * Scrolling, range changes and inserted rows queue a check that asks the model for more history
 * once the last day row is in view. A change of push target opens or closes the Apple Health
 * sheet. Row positions are cached at each layout while row contents are read live from the model,
 * so row numbers are checked against the current count before use.
 */
#include "health/views/WeightHistoryListView.h"

#include "day/DayKey.h"
#include "health/WeightHealthPushModel.h"
#include "health/WeightHistoryListModel.h"
#include "health/views/WeightHealthPushSheet.h"
#include "health/views/WeightSourceBadge.h"
#include "platform/Haptics.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/LongPressGesture.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Each kind of row has a fixed height, so positions follow from the kinds alone, without measuring
// text.
constexpr int kDayHeight = 56;
constexpr int kEntryHeight = 54;
constexpr int kEmptyHeight = 40;
constexpr int kInset = 16;
constexpr int kEntryIndent = 28;
constexpr int kLongPressMs = 500;

int rowHeight(WeightHistoryListModel::Kind kind) {
    switch (kind) {
    case WeightHistoryListModel::Kind::day:
        return kDayHeight;
    case WeightHistoryListModel::Kind::entry:
        return kEntryHeight;
    case WeightHistoryListModel::Kind::entriesEmpty:
        return kEmptyHeight;
    }
    // Reached only by a value outside the listed kinds; it gives the function a result on every
    // path.
    return kDayHeight;
}

} // namespace

// The history's rows, painted from the model; its height is the sum of the
// rows' heights, and it follows the model row by row.
class WeightHistoryRows : public QWidget {
public:
    explicit WeightHistoryRows(WeightHistoryListModel* model, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_model(model) {
        setObjectName(QStringLiteral("WeightHistoryRows"));
        setAccessibleName(tr("Weigh-in history"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        // Inserting, removing or resetting rows moves the ones below, so these signals recompute
        // all positions. dataChanged only repaints, which relies on a changed row keeping its kind
        // and therefore its height.
        const auto relayout = [this] { layoutRows(); };
        connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
        connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
        connect(model, &QAbstractItemModel::modelReset, this, relayout);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    // The strip runs from the top of the first changed row to the bottom of the
                    // last. With a day at 0 and entries at 56 and 110, a change to both entries
                    // repaints 110 + 54 - 56 = 108 pixels from y 56.
                    update(QRect(0, top(from.row()), width(),
                                 top(to.row()) + rowHeightAt(to.row()) - top(from.row())));
                });
        m_longPress = new LongPressGesture(this, kLongPressMs, [this] { longPressed(); });
        layoutRows();
    }

    // A row past the cached positions gets the total height, the point where the next row would
    // start.
    int top(int row) const { return row < m_tops.size() ? m_tops[row] : m_total; }
    int rowHeightAt(int row) const {
        return row < m_model->rowCount() ? rowHeight(m_model->item(row).kind) : 0;
    }
    // Finds the first row that starts below y and steps back one. With tops 0, 56 and 110 and a
    // total of 164, y 55 gives row 0, y 56 gives row 1 and y 164 gives -1. A negative y or an
    // empty list gives -1 too. The search needs the tops in ascending order, which positive row
    // heights guarantee.
    int rowAt(int y) const {
        const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
        const int row = int(it - m_tops.cbegin()) - 1;
        return row >= 0 && y < m_total ? row : -1;
    }
    QRect rowRect(int row) const { return QRect(0, top(row), width(), rowHeightAt(row)); }
    QSize sizeHint() const override { return QSize(320, m_total); }
    QSize minimumSizeHint() const override { return QSize(0, m_total); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override {
        m_pressRow = rowAt(int(event->position().y()));
        // Cleared at each press, so an earlier long press does not swallow the next tap.
        m_longPressed = false;
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        // paintEvent draws the focus ring according to the focus state, so gaining or losing focus
        // needs a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    // What a click on the row does: opens or closes a day, or (selecting)
    // selects or deselects a weigh-in.
    void activate(int row);
    void showMenu(int row, const QPoint& globalPos);
    // What the keyboard's row says, for assistive tools.
    void describeCurrent() {
        // The keyboard's row can be out of range after rows were removed; the previous description
        // then stays as it is.
        if (m_current < 0 || m_current >= m_model->rowCount())
            return;
        const auto& item = m_model->item(m_current);
        QString text;
        switch (item.kind) {
        case WeightHistoryListModel::Kind::day:
            // A day is read out with one decimal and an entry with two, so 82.35 kg keeps its
            // second decimal only on the entry row. A day may have no sample, whereas an entry row
            // must carry one, as it is dereferenced unchecked.
            text = m_model->dayLabel(item.day) + QStringLiteral(", ") +
                   (item.sample ? QString::asprintf("%.1f kg", item.sample->weightKg)
                                : tr("No weigh-in"));
            break;
        case WeightHistoryListModel::Kind::entry:
            text = QString::asprintf("%.2f kg", item.sample->weightKg);
            if (item.selected)
                text += QStringLiteral(", ") + tr("Selected");
            break;
        case WeightHistoryListModel::Kind::entriesEmpty:
            text = tr("No weigh-ins recorded on this day");
            break;
        }
        setAccessibleDescription(text);
    }
    // Stacks the rows from y 0. An open day with two entries followed by another day gives tops 0,
    // 56, 110 and 164 and a total of 220. The total becomes the widget's fixed height, from which
    // the scroll area derives its range.
    void layoutRows() {
        m_tops.resize(m_model->rowCount());
        int y = 0;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            m_tops[row] = y;
            y += rowHeight(m_model->item(row).kind);
        }
        m_total = y;
        setFixedHeight(m_total);
        updateGeometry();
        update();
    }
    void longPressed() {
        // Set before the checks below, so holding a day row, or an entry that cannot be selected,
        // also keeps the release from counting as a tap.
        m_longPressed = true;
        // The model may have dropped rows between the press and the moment the hold completes, so
        // the remembered row is checked again.
        if (m_pressRow < 0 || m_pressRow >= m_model->rowCount())
            return;
        const auto& item = m_model->item(m_pressRow);
        // Selection works by the weigh-in's id, so an entry without one cannot start it.
        if (item.kind != WeightHistoryListModel::Kind::entry || !item.sample->id)
            return;
        Haptics::impact(HapticImpactStyle::medium);
        m_model->beginSelection(*item.sample->id);
    }
    void paintDay(QPainter& painter, const QRect& box, const WeightHistoryListModel::Item& item);
    void paintEntry(QPainter& painter, const QRect& box, const WeightHistoryListModel::Item& item);

    WeightHistoryListModel* m_model;
    // The y of each row's top edge as of the last layoutRows(), in ascending order.
    QList<int> m_tops;
    int m_total = 0;
    // The row under the last press, or -1 when there is none; a release compares against it.
    int m_pressRow = -1;
    int m_current = 0; // the row the keyboard acts on
    bool m_longPressed = false;
    LongPressGesture* m_longPress = nullptr;
    // The class has no Q_OBJECT, so without this macro tr() would look its texts up under
    // QWidget's context.
    Q_DECLARE_TR_FUNCTIONS(WeightHistoryRows)
};

void WeightHistoryRows::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect visible = event->rect();
    // Painting starts at the row under the top of the exposed area and stops past its bottom, so
    // the cost depends on what is visible and not on the length of the history. rowAt() can return
    // -1, which becomes row 0.
    int row = std::max(0, rowAt(visible.top()));
    const QColor line = PulsePalette::color(PulseColor::PulseLine);
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1: an area 100 high from
    // y 100 has bottom 199, and a row starting at 199 still has to be painted.
    for (; row < m_model->rowCount() && top(row) < visible.bottom() + 1; ++row) {
        const auto& item = m_model->item(row);
        const QRect box = rowRect(row);
        switch (item.kind) {
        case WeightHistoryListModel::Kind::day:
            paintDay(painter, box, item);
            break;
        case WeightHistoryListModel::Kind::entry:
            paintEntry(painter, box, item);
            break;
        case WeightHistoryListModel::Kind::entriesEmpty:
            painter.setFont(PulseFont::regular14());
            painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
            painter.drawText(box.adjusted(kInset + kEntryIndent, 0, -kInset, 0),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             tr("No weigh-ins recorded on this day"));
            break;
        }
        if (item.kind != WeightHistoryListModel::Kind::entriesEmpty) {
            painter.setPen(QPen(line, 1));
            // The half pixel centres the 1-pixel line on the row's last pixel line: a row from 0
            // with height 56 has bottom 55 and its line at 55.5. The line thus stays inside its
            // own row, and repainting that row alone restores it.
            painter.drawLine(QPointF(box.left() + kInset, box.bottom() + 0.5),
                             QPointF(box.right(), box.bottom() + 0.5));
        }
        // Drawn after the row's content so that nothing covers it. The inset of 2 leaves room for
        // the outer half of the 2-pixel pen within the row.
        if (FocusRing::shows(this) && row == m_current) {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(box).adjusted(2, 2, -2, -2), 8, 8);
        }
    }
}

// Puts the day and time in the left half, then works leftwards from the right edge: chevron,
// source badge, unit, number. `right` is the edge still free, and each piece moves it by its own
// width plus a gap, so the order of these steps fixes the order on screen.
void WeightHistoryRows::paintDay(QPainter& painter, const QRect& box,
                                 const WeightHistoryListModel::Item& item) {
    const QRect inner = box.adjusted(kInset, 8, -kInset, -8);
    const auto& sample = item.sample;
    const std::optional<QString> time =
        sample ? WeightHistoryListModel::timeLabel(sample->loggedAt) : std::nullopt;
    painter.setFont(PulseFont::makeSystem(15, PulseFont::semibold));
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width() / 2, inner.height() / 2 + 2),
                     Qt::AlignLeft | Qt::AlignVCenter, m_model->dayLabel(item.day));
    painter.setFont(PulseFont::makeSystem(12, QFont::Normal));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    painter.drawText(QRect(inner.left(), inner.center().y(), inner.width() / 2, inner.height() / 2),
                     Qt::AlignLeft | Qt::AlignVCenter, time ? *time : tr("No weigh-in"));

    // The chevron, pointing down while the day is open.
    const qreal chevron = TemplateImage::symbolBox(12);
    const QRectF chevronBox(inner.right() - chevron, inner.center().y() - chevron / 2, chevron,
                            chevron);
    // The origin moves to the chevron's centre so that the rotation turns it in place. restore()
    // undoes both steps, or the badge and texts drawn afterwards would be shifted and rotated too.
    painter.save();
    painter.translate(chevronBox.center());
    if (item.open)
        painter.rotate(90);
    TemplateImage::paint(painter, WeightSourceBadge::symbolPath(QStringLiteral("chevron.right")),
                         QRectF(-chevron / 2, -chevron / 2, chevron, chevron),
                         PulsePalette::color(PulseColor::PulseInkMute));
    painter.restore();

    qreal right = chevronBox.left() - 10;
    // A day without a sample ends here with a dash; everything below dereferences the sample.
    if (!sample) {
        painter.setFont(PulseFont::heavy15());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
        painter.drawText(QRectF(right - 60, inner.top(), 60, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u2014"));
        return;
    }
    // A sample without a source is shown as "manual". If the badge has an empty size, no room is
    // kept for it and the unit moves up to the chevron.
    const std::optional<QString> source = sample->source.value_or(QStringLiteral("manual"));
    const QSizeF badge = WeightSourceBadge::paintedSize(source, true);
    if (!badge.isEmpty()) {
        WeightSourceBadge::paint(painter,
                                 QRectF(right - badge.width(),
                                        inner.center().y() - badge.height() / 2, badge.width(),
                                        badge.height()),
                                 source, true);
        right -= badge.width() + 6;
    }
    const QString unit = QStringLiteral("kg");
    painter.setFont(PulseFont::makeSystem(12, QFont::DemiBold));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    // Measured with the font set just above, so the font must be chosen first. With `right` at 254
    // and a unit 14 wide, the unit spans 240 to 254 and the number's box ends at 237.
    const qreal unitWidth = QFontMetricsF(painter.font()).horizontalAdvance(unit);
    painter.drawText(QRectF(right - unitWidth, inner.top(), unitWidth, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter, unit);
    right -= unitWidth + 3;
    painter.setFont(PulseFont::digitsHeavy16());
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.drawText(QRectF(right - 80, inner.top(), 80, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("%.1f", sample->weightKg));
}

void WeightHistoryRows::paintEntry(QPainter& painter, const QRect& box,
                                   const WeightHistoryListModel::Item& item) {
    // Only entry rows come here, and they must have a sample: it is dereferenced without a check.
    const DayState::WeightSample& sample = *item.sample;
    // The tint goes down first, so the mark, badge and texts are drawn over it.
    if (item.selected) {
        QColor tint = PulsePalette::color(PulseColor::PulseBlue);
        tint.setAlphaF(0.1);
        painter.fillRect(box, tint);
    }
    // Content starts at 16 + 28 = 44, indented under its day. A marked row puts its circle there
    // and moves the texts right by the circle's width plus 10.
    qreal left = box.left() + kInset + kEntryIndent;
    if (item.marked) {
        const qreal side = TemplateImage::symbolBox(16);
        TemplateImage::paint(
            painter,
            WeightSourceBadge::symbolPath(item.selected ? QStringLiteral("checkmark.circle.fill")
                                                        : QStringLiteral("circle")),
            QRectF(left, box.center().y() - side / 2, side, side),
            PulsePalette::color(item.selected ? PulseColor::PulseBlue : PulseColor::PulseInkMute));
        left += side + 10;
    }
    const std::optional<QString> source = sample.source.value_or(QStringLiteral("manual"));
    const QSizeF badge = WeightSourceBadge::paintedSize(source, false);
    const qreal right = box.right() - kInset;
    if (!badge.isEmpty()) {
        WeightSourceBadge::paint(painter,
                                 QRectF(right - badge.width(),
                                        box.center().y() - badge.height() / 2, badge.width(),
                                        badge.height()),
                                 source, false);
    }
    // The texts end 8 pixels before the badge. In an unmarked row 320 wide, `right` is 319 - 16 =
    // 303, so a badge 20 wide leaves 303 - 20 - 8 - 44 = 231.
    const qreal textWidth = right - badge.width() - 8 - left;

    const WeightHistoryListModel::EntryTexts texts = WeightHistoryListModel::entryTexts(sample);
    const QString& first = texts.weight;
    painter.setFont(
        PulseFont::makeSystemVariant(15, PulseFont::heavy, PulseFont::Variant::monospacedDigits));
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    const QRectF firstLine(left, box.top() + 8, textWidth, box.height() / 2 - 6);
    painter.drawText(firstLine, Qt::AlignLeft | Qt::AlignVCenter, first);
    // Taken while the weight's font is still set; measuring after the switch to the unit's smaller
    // font would place the unit over the digits.
    const qreal weightWidth = QFontMetricsF(painter.font()).horizontalAdvance(first);
    const QString& rest = texts.unit;
    painter.setFont(PulseFont::makeSystem(12, QFont::DemiBold));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.drawText(firstLine.adjusted(weightWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     rest);

    const QString& second = texts.times;
    painter.setFont(PulseFont::makeSystem(12, QFont::Normal));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
    painter.drawText(QRectF(left, box.center().y() + 1, textWidth, box.height() / 2 - 8),
                     Qt::AlignLeft | Qt::AlignVCenter, second);
}

void WeightHistoryRows::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(int(event->position().y()));
    // A tap needs the left button, no long press since the press, and a release on the row that
    // was pressed. Pressing row 3 and letting go on row 4 does nothing.
    const bool tap =
        event->button() == Qt::LeftButton && !m_longPressed && row >= 0 && row == m_pressRow;
    m_pressRow = -1;
    if (!tap) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The keyboard carries on from the row that was clicked.
    m_current = row;
    activate(row);
}

void WeightHistoryRows::activate(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Copied, because toggleDay() can change the model's rows while its argument is still in use.
    // An entry reacts only in selection mode and only if its weigh-in has an id.
    const auto item = m_model->item(row);
    if (item.kind == WeightHistoryListModel::Kind::day) {
        m_model->toggleDay(item.day);
    } else if (item.kind == WeightHistoryListModel::Kind::entry && m_model->selectionMode() &&
               item.sample->id) {
        m_model->toggleSelected(*item.sample->id);
    }
}

void WeightHistoryRows::keyPressEvent(QKeyEvent* event) {
    const int count = m_model->rowCount();
    if (count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Rows may have gone since the last key press, so the current row is first brought back into
    // range.
    m_current = std::clamp(m_current, 0, count - 1);
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // The ends do not wrap: with 5 rows, Down on row 4 gives 5, clamped back to 4.
        m_current = std::clamp(m_current + (event->key() == Qt::Key_Down ? 1 : -1), 0, count - 1);
        const QRect box = rowRect(m_current);
        // The surrounding scroll area follows the keyboard.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                const QPoint at = mapTo(scroll->widget(), box.center());
                // The margin is counted from the row's centre, so a full row height shows the
                // whole row and half a row beyond it: for an entry, 54 pixels each way where the
                // row itself needs 27.
                scroll->ensureVisible(at.x(), at.y(), 0, box.height());
                break;
            }
        }
        describeCurrent();
        update();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate(m_current);
        return;
    case Qt::Key_Menu:
        showMenu(m_current, mapToGlobal(rowRect(m_current).center()));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WeightHistoryRows::contextMenuEvent(QContextMenuEvent* event) {
    // A menu asked for by keyboard belongs to the current row, wherever the pointer is. Either
    // choice can be out of range, which showMenu() checks.
    const int row =
        event->reason() == QContextMenuEvent::Keyboard ? m_current : rowAt(event->pos().y());
    showMenu(row, event->globalPos());
}

void WeightHistoryRows::showMenu(int row, const QPoint& globalPos) {
    if (row < 0 || row >= m_model->rowCount() || m_model->selectionMode())
        return;
    // Copied because the menu runs its own event loop, during which the model may change its rows.
    const auto item = m_model->item(row);
    if (item.kind != WeightHistoryListModel::Kind::entry)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("WeightEntryMenu"));
    QAction* health = menu.addAction(
        QIcon(WeightSourceBadge::symbolPath(QStringLiteral("heart.fill"))), tr("Health"));
    QAction* remove = nullptr;
    // Removal goes by id, so a weigh-in without one gets no such entry. `remove` then stays null
    // and cannot equal the chosen action, which is known to be non-null by then.
    if (item.sample->id) {
        remove = menu.addAction(QIcon(WeightSourceBadge::symbolPath(QStringLiteral("trash"))),
                                tr("Remove"));
    }
    // Becomes null if the model is destroyed while the menu is open; from there on the code uses
    // this pointer instead of the member.
    QPointer<WeightHistoryListModel> model(m_model);
    const QString id = item.sample->id.value_or(QString());
    QAction* chosen = menu.exec(globalPos);
    if (!model || !chosen)
        return;
    // The row is looked up again by the item's id, since the number passed in may have shifted
    // while the menu was open.
    if (chosen == health)
        model->offerToHealth(model->rowOf(item.id));
    else if (chosen == remove)
        model->removeWeighIns({id});
}

WeightHistoryListView::WeightHistoryListView(WeightHistoryListModel* model, QWidget* header,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightHistoryList"));
    // The view takes over a model without a parent; one that already has a parent keeps it.
    if (!model->parent())
        model->setParent(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    // The header joins the scrolled content, so it moves with the rows and is owned by that
    // content.
    if (header)
        column->addWidget(header);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("WeightHistoryTitle"));
    m_title->setWordWrap(true);
    m_title->setContentsMargins(kInset, 16, kInset, 6);
    column->addWidget(m_title);
    m_rows = new WeightHistoryRows(model, content);
    column->addWidget(m_rows);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Has to follow setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false); // the screen's colour shows through
    root->addWidget(m_scroll, 1);

    // The selection bar, while selecting.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("WeightSelectionBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(kInset, 10, kInset, 10);
    bar->setSpacing(12);
    m_cancel = new QPushButton(tr("Cancel"), m_bar);
    m_cancel->setObjectName(QStringLiteral("WeightSelectionCancel"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_count = new QLabel(m_bar);
    m_count->setObjectName(QStringLiteral("WeightSelectionCount"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFont(PulseFont::makeSystem(14, QFont::DemiBold));
    m_remove = new QPushButton(m_bar);
    m_remove->setObjectName(QStringLiteral("WeightSelectionRemove"));
    m_remove->setAccessibleName(tr("Remove"));
    m_remove->setCursor(Qt::PointingHandCursor);
    // The spinner and label are child widgets laid out inside the button. The button has no text
    // of its own, hence the accessible name above and the size set by hand in syncState().
    auto* removeRow = new QHBoxLayout(m_remove);
    removeRow->setContentsMargins(12, 6, 12, 6);
    removeRow->setSpacing(6);
    m_spinner = new ActivitySpinner(ThemedColor::white(), 0.6, m_remove);
    auto* removeText = new QLabel(tr("Remove"), m_remove);
    removeText->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    // Lets a click on the word reach the button underneath.
    removeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    removeRow->addWidget(m_spinner);
    removeRow->addWidget(removeText);
    bar->addWidget(m_cancel);
    bar->addWidget(m_count, 1);
    bar->addWidget(m_remove);
    root->addWidget(m_bar);

    connect(m_cancel, &QPushButton::clicked, model, &WeightHistoryListModel::cancelSelection);
    connect(m_remove, &QPushButton::clicked, model,
            [model] { model->removeWeighIns(model->selected()); });
    connect(model, &WeightHistoryListModel::stateChanged, this, &WeightHistoryListView::syncState);
    connect(model, &WeightHistoryListModel::pushTargetChanged, this,
            &WeightHistoryListView::presentPushSheet);
    // Gathers the signals of one event-loop turn into a single check, run after the turn, when
    // positions have had a chance to settle. The flag is cleared before the check so that rows
    // inserted by it can queue the next one.
    const auto queueCheck = [this] {
        if (m_windowCheckQueued)
            return;
        m_windowCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_windowCheckQueued = false;
            checkWindowEnd();
        });
    };
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, queueCheck);
    // A history too short to scroll sends no valueChanged, so changes of range and inserted rows
    // also lead to a check.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, queueCheck);
    connect(model, &QAbstractItemModel::rowsInserted, this, queueCheck);

    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    syncState();
}

QWidget* WeightHistoryListView::rows() const {
    return m_rows;
}

QRect WeightHistoryListView::rowRect(int row) const {
    return m_rows->rowRect(row);
}

void WeightHistoryListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at every show, not just the first, so appear() is called again whenever the view comes
    // back.
    m_model->appear();
}

void WeightHistoryListView::syncState() {
    // An error takes the place of the "HISTORY" heading, in a plain text font; applyColours() at
    // the end picks the matching colour.
    const auto& error = m_model->errorText();
    if (error) {
        m_title->setText(*error);
        m_title->setFont(PulseFont::regular14());
    } else {
        m_title->setText(tr("HISTORY"));
        m_title->setFont(PulseEyebrow::font());
    }
    m_bar->setVisible(m_model->selectionMode());
    const qsizetype count = m_model->selected().size();
    m_count->setText(count > 0 ? tr("%1 selected").arg(count) : tr("Select weigh-ins"));
    m_remove->setEnabled(count > 0 && !m_model->busy());
    m_spinner->setVisible(m_model->busy());
    // The button's own size does not see its spinner and label.
    m_remove->layout()->invalidate();
    m_remove->setMinimumSize(m_remove->layout()->sizeHint());
    applyColours();
}

void WeightHistoryListView::applyColours() {
    const auto ink = [](PulseColor c) {
        return QStringLiteral("color: %1;").arg(PulsePalette::color(c).name());
    };
    m_title->setStyleSheet(
        ink(m_model->errorText() ? PulseColor::PulseBad : PulseColor::PulseInkMute));
    m_count->setStyleSheet(ink(PulseColor::PulseInk));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; %1 font-weight: 600; }")
                                .arg(ink(PulseColor::PulseBlue)));
    const bool any = !m_model->selected().isEmpty();
    m_remove->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; }")
            .arg(
                PulsePalette::color(any ? PulseColor::PulseBad : PulseColor::PulseInkMute).name()));
    m_bar->setStyleSheet(
        QStringLiteral("#WeightSelectionBar { background: %1; border-top: 1px solid %2; }")
            .arg(PulsePalette::color(PulseColor::PulseSurface).name(),
                 PulsePalette::color(PulseColor::PulseLine).name()));
    // The rows look up their colours while painting, so a repaint is enough to recolour them.
    m_rows->update();
}

void WeightHistoryListView::centreOnRow(int row) {
    // A negative row is ignored, so a caller may pass on the result of a failed lookup.
    if (row < 0)
        return;
    // The rows' new height reaches the scroll area on the next layout pass.
    QTimer::singleShot(0, this, [this, row] {
        // Checked again here because rows may have been removed before the timer ran.
        if (row >= m_model->rowCount())
            return;
        const QRect box = m_rows->rowRect(row);
        const QPoint centre = m_rows->mapTo(m_scroll->widget(), box.center());
        // A margin of half the viewport's height leaves one possible place for the row's centre,
        // the middle: 300 above and below in a viewport of 600. Near either end of the list the
        // scroll bar's limit wins.
        m_scroll->ensureVisible(centre.x(), centre.y(), 0, m_scroll->viewport()->height() / 2);
    });
}

void WeightHistoryListView::checkWindowEnd() {
    // The oldest day row in view grows the window.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        // Goes back over the entries of an open day to the day itself. With rows day, day, entry,
        // entry, rows 3 and 2 are skipped and row 1 is tested; the return below ends the search
        // there, in view or not.
        if (m_model->item(row).kind != WeightHistoryListModel::Kind::day)
            continue;
        const QRect box = m_rows->rowRect(row);
        const QPoint topLeft = m_rows->mapTo(m_scroll->viewport(), box.topLeft());
        if (QRect(topLeft, box.size()).intersects(m_scroll->viewport()->rect()))
            m_model->extendWindowIfNeeded(row);
        return;
    }
}

void WeightHistoryListView::presentPushSheet() {
    if (!m_model->pushTarget()) {
        // Closing the dialog fires `finished`, whose handler below resets the pointer and clears
        // the push target.
        if (m_pushDialog)
            m_pushDialog->close();
        return;
    }
    // Deleted and not closed: closing would fire `finished`, and its handler would clear the
    // target that the new sheet is about to use.
    if (m_pushDialog)
        m_pushDialog->deleteLater();
    WeightHealthPushModel* push = m_model->makePushModel(nullptr);
    if (!push)
        return;
    auto* sheet = new WeightHealthPushSheet(push, m_model->now());
    // Ties the push model's lifetime to the sheet that shows it.
    push->setParent(sheet);
    sheet->setWindowTitle(tr("Push to Apple Health"));
    // A sheet of the window over its scrim, not a window of its own.
    QDialog* dialog = SheetOverlay::present(sheet, this, QStringLiteral("WeightHealthPushDialog"),
                                            QSize(380, 320));
    connect(dialog, &QDialog::finished, this, [this] {
        // Reset before the target is cleared: if that call signals a change and leads back into
        // this function, there is no dialog left to close a second time.
        m_pushDialog = nullptr;
        m_model->clearPushTarget();
    });
    m_pushDialog = dialog;
}
