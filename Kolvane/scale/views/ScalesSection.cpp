/*
 * Shows the user's scales as rows, with an add button below them and a hint while the list is
 * empty. The model holds the data, and this widget keeps only pointers to what it drew: on
 * scalesChanged the rows are thrown away and built again. Row menus carry the scale's id, not its
 * row number, so they hold no index that a rebuild could shift. Renames and removals go to the
 * model, and the rows change only when it signals back. The pairing, rename and remove sheets are
 * tracked by QPointers, which turn null when a sheet is destroyed.
 */
#include "scale/views/ScalesSection.h"

#include "scale/ScalePairingModel.h"
#include "scale/ScalesSectionModel.h"
#include "scale/views/ScalePairingView.h"
#include "scale/views/ScaleViewPieces.h"
#include "ui/MessageSheet.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A capability chip: its text on a filled capsule.
class CapabilityChip : public PulseLabel {
public:
    // The margins of 8 and 2 hold the text clear of the capsule's edge, as paintEvent fills the
    // whole rect, margins included.
    CapabilityChip(const QString& text, QWidget* parent)
        : PulseLabel(text, parent) {
        QFont font = PulseFont::makeSystem(10, QFont::Bold);
        font.setFamily(QStringLiteral("monospace"));
        setFont(font);
        setColor(PulseColor::PulseInkMute);
        setContentsMargins(8, 2, 8, 2);
    }

protected:
    // The capsule goes down first and the label's text on top. The painter is ended before the
    // base class paints, as Qt allows only one active painter on a widget at a time. The radius is
    // half the height, so a chip 18 high gets ends of radius 9.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.end();
        PulseLabel::paintEvent(event);
    }
};

// The row's "…" button: the symbol padded 8 on every side.
class EllipsisButton : public QAbstractButton {
public:
    explicit EllipsisButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QObject::tr("More"));
    }
    // 36 less the padding of 8 on both sides leaves a symbol of 20 by 20; a change here or in
    // paintEvent's inset changes the symbol's size.
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
        TemplateImageHelper::paint(painter, box);
    }

private:
    // Only declared here, so that paintEvent can call it before TemplateImage.h is included
    // further down, where the body follows.
    struct TemplateImageHelper {
        static void paint(QPainter& painter, const QRectF& box);
    };
};

} // namespace

#include "ui/TemplateImage.h"

void EllipsisButton::TemplateImageHelper::paint(QPainter& painter, const QRectF& box) {
    TemplateImage::paint(painter, QStringLiteral(":/scale/ellipsis.svg"), box,
                         PulsePalette::color(PulseColor::PulseInkMute));
}

ScalesSection::ScalesSection(std::unique_ptr<ScalesSectionModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("ScalesSection"));
    auto* column = new QVBoxLayout(this);
    // The account sheet frames its sections (16 left and right, 14 above and
    // below); the section adds no padding of its own.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new PulseLabel(tr("SCALES"), this);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(header);
    column->addWidget(header);
    // An empty layout that holds the rows' place between header and add button; rebuild fills it,
    // so rows land there whenever they are made.
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);

    auto* add = new PlainRowButton(this);
    add->setAccessibleName(tr("Add a scale"));
    auto* addLayout = new QHBoxLayout(add);
    addLayout->setContentsMargins(0, 8, 0, 8);
    addLayout->setSpacing(12);
    addLayout->addWidget(
        new ScaleSymbol(QStringLiteral("plus.circle.fill"), 16, PulseColor::PulseBlue, add));
    auto* addText = new PulseLabel(tr("Add a scale"), add);
    addText->setFont(PulseFont::heavy15());
    addText->setColor(PulseColor::PulseInk);
    PlainRowButton::passClicks(addText);
    addLayout->addWidget(addText);
    addLayout->addStretch();
    m_add = add;
    column->addWidget(add);

    m_hint =
        new PulseLabel(tr("Connect a Bluetooth scale to log your weight automatically."), this);
    m_hint->setFont(PulseFont::medium10());
    m_hint->setColor(PulseColor::PulseInkMute);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addStretch(1);

    connect(add, &QAbstractButton::clicked, this, &ScalesSection::openPairing);
    connect(m_model.get(), &ScalesSectionModel::scalesChanged, this, &ScalesSection::rebuild);
    // Comes last because rebuild uses m_rowsLayout and m_hint, which must exist by then.
    rebuild();
}

// The sheets go while m_model is still alive, since their handlers and the pairing view's model
// come from it. A sheet that is already gone reads as null, and deleting null does nothing.
ScalesSection::~ScalesSection() {
    for (QWidget* sheet :
         {static_cast<QWidget*>(m_renameSheet.data()), static_cast<QWidget*>(m_removeSheet.data()),
          static_cast<QWidget*>(m_pairing.data())})
        delete sheet;
}

// Spontaneous show events come from the window system, such as when a minimized window is
// restored. Only a show made by the program counts as shown for the model.
void ScalesSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->shown();
}

QStringList ScalesSection::rowTitles() const {
    QStringList titles;
    for (const Row& row : m_rows)
        titles << row.title->text();
    return titles;
}

// The row must be a valid index into m_rows, from 0 to one less than the number of rows; at() does
// not accept others.
QStringList ScalesSection::rowChips(int row) const {
    QStringList chips;
    for (PulseLabel* chip : m_rows.at(row).chips)
        chips << chip->text();
    return chips;
}

QMenu* ScalesSection::rowMenu(int row) const {
    return m_rows.at(row).menu;
}

// Deleting a row's widget takes its labels, chips, button and menu along, as they are its
// children. The pointers kept in m_rows dangle from then on, so the list is cleared before
// anything else reads it.
void ScalesSection::rebuild() {
    for (const Row& row : std::as_const(m_rows))
        delete row.widget;
    m_rows.clear();
    const QList<UserScale>& scales = m_model->scales();
    for (const UserScale& scale : scales) {
        auto* widget = new QWidget(this);
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(12);
        layout->addWidget(new ScaleSymbol(QStringLiteral("scalemass.fill"), 16,
                                          PulseColor::PulseInkMute, widget));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* title = new PulseLabel(scale.label, widget);
        // The label is free text from the user: with Qt's automatic format, a name such as
        // "<b>Bath</b>" would show as bold instead of as typed.
        title->setTextFormat(Qt::PlainText);
        title->setFont(PulseFont::heavy15());
        title->setColor(PulseColor::PulseInk);
        texts->addWidget(title);
        auto* chipsRow = new QHBoxLayout();
        chipsRow->setSpacing(8);
        QList<PulseLabel*> chips;
        for (const QString& text : ScalesSectionModel::chips(scale)) {
            auto* chip = new CapabilityChip(text, widget);
            chipsRow->addWidget(chip);
            chips << chip;
        }
        chipsRow->addStretch();
        texts->addLayout(chipsRow);
        // The stretch of 1 gives the texts the spare width, which keeps the "…" button at the
        // right edge.
        layout->addLayout(texts, 1);
        auto* more = new EllipsisButton(widget);
        auto* menu = new QMenu(more);
        // Copied for the menu handlers, which run long after this loop's reference to the scale
        // has ended.
        const QString id = scale.id;
        menu->addAction(QIcon(QStringLiteral(":/scale/pencil.svg")), tr("Rename"), this,
                        [this, id] { openRename(id); });
        menu->addAction(QIcon(QStringLiteral(":/scale/trash.svg")), tr("Remove"), this,
                        [this, id] { openRemove(id); });
        // popup returns at once, unlike exec. The menu opens with its corner at the button's lower
        // left, for a button 36 high at its point (0, 36).
        connect(more, &QAbstractButton::clicked, menu,
                [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
        layout->addWidget(more);
        m_rowsLayout->addWidget(widget);
        m_rows.append({widget, title, chips, menu});
    }
    m_hint->setVisible(scales.isEmpty());
}

void ScalesSection::openPairing() {
    // One pairing sheet at a time: while one exists, another click leaves it as it is.
    if (m_pairing)
        return;
    std::unique_ptr<ScalePairingModel> pairing = m_model->makePairing();
    auto* view = new ScalePairingView(std::move(pairing));
    m_pairing = presentScaleSheet(view, this, QSize(420, 560));
    connect(view, &ScalePairingView::closeRequested, m_pairing, &QDialog::reject);
}

// Finds the scale by id when the sheet opens, not when the row was built. An id no longer in the
// list opens nothing and leaves a rename sheet that is already up alone, because the lookup comes
// before the close.
void ScalesSection::openRename(const QString& id) {
    const QList<UserScale>& scales = m_model->scales();
    const auto it = std::find_if(scales.cbegin(), scales.cend(),
                                 [&](const UserScale& scale) { return scale.id == id; });
    if (it == scales.cend())
        return;
    if (m_renameSheet)
        m_renameSheet->close();
    auto* alert = new MessageSheet(
        tr("Rename scale"), QString(),
        {{tr("Cancel"), MessageSheet::Role::cancel}, {tr("Save"), MessageSheet::Role::primary}});
    alert->setObjectName(QStringLiteral("ScaleRenameAlert"));
    // Always the scale's current name, whatever was typed for another.
    alert->addField(tr("Scale name"), it->label);
    // The index follows the order of the buttons given above: 0 is Cancel, 1 is Save.
    connect(alert, &MessageSheet::clicked, this, [this, alert, id](int index) {
        if (index == 1)
            m_model->commitRename(id, alert->field()->text());
    });
    m_rename = alert;
    m_renameSheet = MessageSheet::present(alert, this, QStringLiteral("ScaleRenameAlertSheet"));
}

void ScalesSection::openRemove(const QString& id) {
    if (m_removeSheet)
        m_removeSheet->close();
    auto* alert =
        new MessageSheet(tr("Remove this scale?"),
                         tr("Its past weigh-ins stay in your history; it just stops syncing."),
                         {{tr("Remove"), MessageSheet::Role::destructive},
                          {tr("Cancel"), MessageSheet::Role::cancel}});
    alert->setObjectName(QStringLiteral("ScaleRemoveAlert"));
    // Here the action comes first: 0 is Remove and 1 is Cancel, the reverse of the rename sheet.
    // Reordering the buttons means changing this test too.
    connect(alert, &MessageSheet::clicked, this, [this, id](int index) {
        if (index == 0)
            m_model->remove(id);
    });
    // m_remove is the alert itself, while m_removeSheet is the dialog that present returns;
    // closing and deleting go through the dialog.
    m_remove = alert;
    m_removeSheet = MessageSheet::present(alert, this, QStringLiteral("ScaleRemoveAlertSheet"));
}
