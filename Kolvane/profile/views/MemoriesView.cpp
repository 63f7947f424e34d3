/*
 * Shows the remembered items as a list, or in its place a spinner, an empty note or a load error,
 * with an undo toast floating above. sync(), run by the model's changed signal, picks the page of
 * the stack and the toast's visibility. The list reads its rows straight from the model's rows(),
 * and a delegate measures and paints them. Deleting, from the context menu or the keyboard, goes
 * through deleteRow() to the model; Undo, Retry and refresh call the model too. The toast lies
 * outside the layout, so placeToast() must follow resizes.
 */
#include "profile/views/MemoriesView.h"

#include "profile/MemoryText.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Shared by sizeHint() and paint(): the two must agree, or rows would be cut off or leave gaps.
constexpr int rowPadding = 12;
constexpr int sidePadding = 16;

// Gathers the roles of one row into a Memory. An empty date string leaves lastConfirmedAt unset,
// which keeps a missing date apart from a present one.
Memory memoryAt(const QModelIndex& index) {
    Memory memory;
    memory.id = index.data(MemoriesStore::IdRole).toString();
    memory.value = index.data(Qt::DisplayRole).toString();
    memory.kind = index.data(MemoriesStore::KindRole).toString();
    const QString confirmed = index.data(MemoriesStore::LastConfirmedAtRole).toString();
    if (!confirmed.isEmpty())
        memory.lastConfirmedAt = confirmed;
    return memory;
}

// One memory: its value (at most three lines), then the kind chip and the
// date it was last confirmed.
class MemoryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The rectangle starts at 0, 0 and the caller moves it into the row. The text is wrapped in a
    // tall area and its height capped at three lines: with a line spacing of 22, five lines
    // measure about 110 and are cut to 66, while one line keeps its own height.
    static QRect valueRect(int width, const QString& value) {
        const QFontMetrics metrics(PulseFont::regular17());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 10000),
                                                  Qt::TextWordWrap | Qt::AlignLeft, value);
        return QRect(0, 0, width, qMin(bounds.height(), metrics.lineSpacing() * 3));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = qMax(120, option.rect.width() - 2 * sidePadding);
        const int value = valueRect(width, index.data().toString()).height();
        // Padding, value, a gap of 4, a chip of 20, padding: a value 66 high gives 12 + 66 + 4 +
        // 20 + 12 = 114.
        return {option.rect.width(), rowPadding + value + 4 + 20 + rowPadding};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Memory memory = memoryAt(index);
        // Paired with restore() at the end, so the font, pen and antialiasing set here do not
        // reach the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        painter->fillRect(row, PulsePalette::color(PulseColor::PulseSheet));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(row, PulsePalette::color(PulseColor::PulseSurface2));
        const int width = row.width() - 2 * sidePadding;
        QRect value = valueRect(width, memory.value)
                          .translated(row.left() + sidePadding, row.top() + rowPadding);
        painter->setFont(PulseFont::regular17());
        painter->setPen(PulsePalette::color(PulseColor::PulseInk));
        // Cut at the third line.
        const QFontMetrics metrics(PulseFont::regular17());
        QString text = memory.value;
        const QRect full =
            metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignLeft, text);
        if (full.height() > value.height()) {
            // Takes one QChar off the end at a time and measures with the ellipsis added, so that
            // the ellipsis itself cannot push the text onto a further line. Empty text ends the
            // loop at the latest.
            while (!text.isEmpty() &&
                   metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignLeft,
                                        text + u'\u2026')
                           .height() > value.height())
                text.chop(1);
            text += u'\u2026';
        }
        painter->drawText(value, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);

        const QString kind = MemoryText::kindLabel(memory.kind);
        const QFont chipFont = PulseFont::monoBold12();
        const int chipWidth = QFontMetrics(chipFont).horizontalAdvance(kind) + 16;
        // QRect::bottom() is the last pixel line inside the rectangle, hence the 1 before the gap
        // of 4. With the row at 0 and a value 22 high, the value covers 12 to 33 and the chip
        // starts at 38.
        const QRect chip(row.left() + sidePadding, value.bottom() + 1 + 4, chipWidth, 20);
        QPainterPath chipShape;
        chipShape.addRoundedRect(QRectF(chip), 4, 4);
        painter->fillPath(chipShape, PulsePalette::color(PulseColor::PulseSurface2));
        painter->setFont(chipFont);
        painter->setPen(PulsePalette::color(
            MemoryText::isFact(memory.kind) ? PulseColor::PulseGood : PulseColor::PulseBlue));
        painter->drawText(chip, Qt::AlignCenter, kind);
        if (const auto date = MemoryText::dateText(memory.lastConfirmedAt)) {
            painter->setFont(PulseFont::medium10());
            painter->setPen(PulsePalette::color(PulseColor::PulseInkSoft));
            // right() is the chip's last column, so 9 leaves a gap of 8.
            painter->drawText(QRect(chip.right() + 9, chip.top(), width, chip.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, *date);
        }
        painter->setPen(PulsePalette::color(PulseColor::PulseLine));
        // Drawn on the row's own last pixel line, so the next row's background does not paint over
        // it.
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
        painter->restore();
    }
};

// The "Removed." notice: a dark capsule with a trash symbol and Undo.
class UndoToast : public QWidget {
public:
    explicit UndoToast(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("MemoriesUndoToast"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Leaves room below for the shadow, which is the same shape 3 lower: at a height of 46 the
        // capsule ends at 42 and its shadow at 45.
        const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -4);
        QColor shadow(0, 0, 0, int(255 * 0.18));
        painter.fillPath(capsule(shape.translated(0, 3)), shadow);
        painter.fillPath(capsule(shape), PulsePalette::color(PulseColor::PulseInk));
        // The icon starts 14 from the left and is 16 wide; the toast's layout leaves this space
        // free through its left margin.
        TemplateImage::paint(painter, QStringLiteral(":/profile/trash.svg"),
                             QRectF(14, shape.center().y() - 8, 16, 16),
                             PulsePalette::color(PulseColor::PulseBg));
    }
};

} // namespace

MemoriesView::MemoriesView(std::unique_ptr<MemoriesModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("MemoriesView"));
    setWindowTitle(tr("What the app remembers"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* title = new PulseLabel(tr("What the app remembers"), this);
    title->setObjectName(QStringLiteral("MemoriesTitle"));
    title->setFont(PulseFont::heavy17());
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 8, 0, 8);
    outer->addWidget(title);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack, 1);

    m_spinnerPage = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(m_spinnerPage);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 1.0, m_spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerPage);

    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("MemoriesList"));
    m_list->setAccessibleName(tr("What the app remembers"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view takes no ownership: the rows stay with m_model.
    m_list->setModel(&m_model->rows());
    m_list->setItemDelegate(new MemoryRowDelegate(m_list));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(true);
    // Heights vary with the text and the width, so rows are measured singly and laid out again on
    // a resize.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->installEventFilter(this);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // For a scroll area the position comes in viewport coordinates, which is what indexAt()
        // and the mapping below expect. A click beside the rows opens no menu.
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid())
            return;
        QMenu menu(this);
        QAction* remove = menu.addAction(tr("Delete"));
        // exec() waits for the choice and returns null when the menu is dismissed, so nothing is
        // deleted then.
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == remove)
            deleteRow(index.row());
    });
    m_stack->addWidget(m_list);

    // Builds a centred page of symbol and text and hands the label back through the pointer. It
    // adds just the upper stretch; the caller adds the lower one, after a widget of its own such
    // as Retry.
    const auto messageBlock = [this](const QString& symbol, const QString& text,
                                     PulseLabel** label) {
        auto* page = new QWidget(m_stack);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addStretch();
        auto* icon = new QLabel(page);
        icon->setObjectName(QStringLiteral("MemoriesSymbol_") + symbol);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(QPixmap::fromImage(TemplateImage::render(
            TemplateImage::symbolPath(symbol), QSizeF(35, 35),
            PulsePalette::color(PulseColor::PulseInkMute), devicePixelRatioF())));
        column->addWidget(icon);
        *label = new PulseLabel(text, page);
        (*label)->setFont(PulseFont::regular17());
        (*label)->setColor(PulseColor::PulseInkSoft);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setWordWrap(true);
        column->addWidget(*label);
        return page;
    };
    m_emptyPage = messageBlock(QStringLiteral("brain"),
                               tr("The app has not learned any preferences yet."), &m_emptyText);
    static_cast<QVBoxLayout*>(m_emptyPage->layout())->addStretch();
    m_stack->addWidget(m_emptyPage);
    m_errorPage = messageBlock(QStringLiteral("exclamationmark.triangle"),
                               tr("Could not load your memories. Pull to refresh, or try again."),
                               &m_errorText);
    m_retry = new QPushButton(tr("Retry"), m_errorPage);
    m_retry->setObjectName(QStringLiteral("MemoriesRetry"));
    m_retry->setFlat(true);
    m_retry->setAutoDefault(false);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(PulseFont::heavy15());
    static_cast<QVBoxLayout*>(m_errorPage->layout())->addWidget(m_retry, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(m_errorPage->layout())->addStretch();
    m_stack->addWidget(m_errorPage);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->retry(); });

    // A child of the view but not in its layout, so that it overlays the page; placeToast() sets
    // its geometry.
    m_toast = new UndoToast(this);
    auto* toastRow = new QHBoxLayout(m_toast);
    // The left margin is the icon's offset, its width and a gap of 12, 42 in total. The extra 3 at
    // the bottom centres the content on the capsule, which ends above the shadow: 12 to 31 has the
    // same middle, 21.5, as 1 to 42.
    toastRow->setContentsMargins(14 + 16 + 12, 12, 14, 15);
    toastRow->setSpacing(12);
    auto* removed = new QLabel(tr("Removed."), m_toast);
    removed->setObjectName(QStringLiteral("MemoriesRemoved"));
    removed->setFont(PulseFont::heavy14());
    toastRow->addWidget(removed);
    toastRow->addStretch();
    toastRow->addSpacing(12);
    m_undo = new QPushButton(tr("Undo"), m_toast);
    m_undo->setObjectName(QStringLiteral("MemoriesUndo"));
    m_undo->setAccessibleName(tr("Undo delete"));
    m_undo->setFlat(true);
    m_undo->setAutoDefault(false);
    m_undo->setCursor(Qt::PointingHandCursor);
    m_undo->setFont(PulseFont::heavy14());
    toastRow->addWidget(m_undo);
    connect(m_undo, &QPushButton::clicked, this, [this] { m_model->undo(); });
    m_toast->hide();

    auto* refresh = new QAction(tr("Refresh"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, [this] {
        // The spinner, empty and error pages ignore the shortcut.
        if (m_model->content() == MemoriesModel::Content::list)
            m_model->refresh();
    });
    addAction(refresh);

    connect(m_model.get(), &MemoriesModel::changed, this, &MemoriesView::sync);
    const auto colours = [this, removed] {
        const QString bg = PulsePalette::color(PulseColor::PulseBg).name();
        removed->setStyleSheet(QStringLiteral("color: %1;").arg(bg));
        m_undo->setStyleSheet(
            QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                .arg(bg));
        m_retry->setStyleSheet(
            QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                .arg(PulsePalette::color(PulseColor::PulseBlue).name()));
        // The delegate looks up its colours while painting, so a repaint is enough.
        m_list->viewport()->update();
        update();
    };
    Appearance::current().followColorScheme(this, colours);
    colours();
    sync();
}

MemoriesView::~MemoriesView() = default;

QWidget* MemoriesView::currentContent() const {
    return m_stack->currentWidget();
}

// Both the menu and the keyboard delete through here; row is a position in the model's rows.
void MemoriesView::deleteRow(int row) {
    m_model->remove(row);
}

void MemoriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->shown();
}

void MemoriesView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

void MemoriesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

// Delete and Backspace on a current row are consumed; other keys, and these two with no current
// row, go on to the list.
bool MemoriesView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            m_list->currentIndex().isValid()) {
            deleteRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps 16 free at the sides and the bottom: a view of 640 by 480 gives x 16, y 418 and width 608.
// raise() puts the toast above the stack.
void MemoriesView::placeToast() {
    const int height = 46;
    m_toast->setGeometry(16, this->height() - 16 - height, width() - 32, height);
    m_toast->raise();
}

void MemoriesView::sync() {
    switch (m_model->content()) {
    case MemoriesModel::Content::spinner:
        m_stack->setCurrentWidget(m_spinnerPage);
        break;
    case MemoriesModel::Content::list:
        m_stack->setCurrentWidget(m_list);
        break;
    case MemoriesModel::Content::empty:
        m_stack->setCurrentWidget(m_emptyPage);
        break;
    case MemoriesModel::Content::error:
        m_stack->setCurrentWidget(m_errorPage);
        break;
    }
    // Asked apart from the page, so the toast may lie over whichever page is current.
    m_toast->setVisible(m_model->showsUndo());
    placeToast();
}
