/*
 * Draws the reminders block as a stack of four pages and keeps it in step with its model. The
 * constructor builds every page once; after that refresh() picks the page and fills the rows from
 * the model's display(). User actions go the other way, through the model's setters, and
 * displayChanged brings the result back to refresh(). Signals are blocked while refresh() writes
 * to the controls, so that an update is not mistaken for a user's edit. The settings sheet is made
 * on demand, one at a time, and its closing is reported to the model.
 */
#include "reminders/views/RemindersSection.h"

#include "reminders/views/NotificationSettingsDialog.h"
#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"
#include "ui/ToggleSwitch.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Shared by the permission rows, the no-service text and the reminder lines, so every page keeps
// the same space above and below its content.
constexpr int kRowPadding = 8;
constexpr int kIconPoint = 14;
constexpr int kChevronPoint = 12;
constexpr int kSpacing = 8;

QString symbol(const QString& name) {
    return QStringLiteral(":/reminders/symbols/%1.svg").arg(name);
}

// The picker's time in the user's 12- or 24-hour form, hours and minutes.
QString pickerFormat() {
    // Qt's short format may carry seconds, which reminders don't use: "HH:mm:ss" becomes "HH:mm",
    // and "h:mm:ss AP" keeps its AM/PM part as "h:mm AP".
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    return format;
}

} // namespace

ReminderPermissionRow::ReminderPermissionRow(QString symbolPath, ThemedColor symbolColor,
                                             const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolPath(std::move(symbolPath))
    , m_symbolColor(symbolColor) {
    setText(text);
    setAccessibleName(text);
    setFont(PulseFont::regular14());
    setCursor(Qt::PointingHandCursor);
    // Holds for the settings row, which sits inside the rows page. The rows that are pages of the
    // stack themselves get their policy replaced by refresh().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

// Room for the icon, the full text and the chevron, with three gaps of 8. paintEvent() uses only
// two of them, so at this width the text has 8 pixels to spare and isn't elided. The height is the
// taller of text and icon plus 16: a 20-pixel text gives 36.
QSize ReminderPermissionRow::sizeHint() const {
    const QFontMetrics metrics(font());
    const int icon = qCeil(TemplateImage::symbolBox(kIconPoint));
    const int width = icon + kSpacing + metrics.horizontalAdvance(text()) + 2 * kSpacing +
                      qCeil(TemplateImage::symbolBox(kChevronPoint));
    return {width, std::max(metrics.height(), icon) + 2 * kRowPadding};
}

// Lays the row out by hand from the same constants as sizeHint(); change the two together. Colors
// are resolved on each paint, so a repaint is enough to pick up another color scheme.
void ReminderPermissionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0, kRowPadding, 0, -kRowPadding);
    const qreal icon = TemplateImage::symbolBox(kIconPoint);
    const qreal chevron = TemplateImage::symbolBox(kChevronPoint);
    const qreal middle = area.center().y();
    TemplateImage::paint(painter, m_symbolPath, QRectF(0, middle - icon / 2, icon, icon),
                         m_symbolColor.resolve());
    // What is left between icon and chevron, with a gap on either side. In a row 300 wide with an
    // 18 icon and a 16 chevron, the text starts at 26 and gets 250, ending at 276, 8 short of the
    // chevron at 284.
    const QRectF textBox(icon + kSpacing, area.top(), area.width() - icon - chevron - 2 * kSpacing,
                         area.height());
    painter.setFont(font());
    painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    TemplateImage::paint(painter, symbol(QStringLiteral("chevron.right")),
                         QRectF(area.right() - chevron, middle - chevron / 2, chevron, chevron),
                         ThemedColor(PulseColor::PulseInkMute).resolve());
    if (FocusRing::shows(this)) {
        // The half-pixel inset puts the 1-pixel pen on pixel centers, which keeps the ring sharp
        // and inside the widget.
        painter.setPen(QPen(ThemedColor(PulseColor::PulseBlue).resolve(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

// The model is kept by reference and must outlive the section's use of it. Pages are created
// without a parent because the stack takes ownership when they are added.
RemindersSection::RemindersSection(RemindersSectionModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("RemindersSection"));
    // The account sheet's shared section frame pads it (16 by 14 points).
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new PulseLabel(tr("REMINDERS"), this);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(header);
    column->addWidget(header);

    m_content = new QStackedWidget(this);
    column->addWidget(m_content);

    m_allowRow = new ReminderPermissionRow(symbol(QStringLiteral("bell.badge")),
                                           PulseColor::PulseBlue, tr("Allow notifications"));
    m_allowRow->setObjectName(QStringLiteral("allowNotificationsRow"));
    connect(m_allowRow, &QAbstractButton::clicked, this, [this] { m_model.requestPermission(); });
    m_content->addWidget(m_allowRow);

    m_offRow =
        new ReminderPermissionRow(symbol(QStringLiteral("bell.slash")), PulseColor::PulseInkMute,
                                  tr("Notifications are off \u2014 Open Settings"));
    m_offRow->setObjectName(QStringLiteral("notificationsOffRow"));
    connect(m_offRow, &QAbstractButton::clicked, this, &RemindersSection::openSettings);
    m_content->addWidget(m_offRow);

    auto* noService =
        new PulseLabel(tr("Notifications are off \u2014 this desktop has no notification service"));
    noService->setObjectName(QStringLiteral("noNotificationServiceRow"));
    noService->setFont(PulseFont::regular14());
    noService->setColor(PulseColor::PulseInkMute);
    noService->setWordWrap(true);
    noService->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    // The one page without an action: it is a plain label, so nothing here reacts to a click on
    // it.
    m_noServiceRow = noService;
    m_content->addWidget(m_noServiceRow);

    m_rows = new QWidget;
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // One line for each reminder in the store's list, in that order. refresh() finds the controls
    // again through m_rowWidgets, so a reminder absent from this list has no row to fill.
    for (const ReminderID reminder : RemindersSettingsStore::allReminders()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, kRowPadding, 0, kRowPadding);
        line->setSpacing(12);
        const QString text = RemindersSectionModel::label(reminder);
        auto* label = new PulseLabel(text);
        label->setFont(PulseFont::regular14());
        label->setColor(PulseColor::PulseInk);
        auto* toggle = new ToggleSwitch(PulseColor::PulseBlue);
        toggle->setAccessibleName(text);
        label->setBuddy(toggle);
        auto* picker = new QTimeEdit;
        picker->setDisplayFormat(pickerFormat());
        picker->setAccessibleName(tr("%1 time").arg(text));
        // Installed once and owned by the picker; refresh() only changes its opacity and switches
        // it on or off.
        picker->setGraphicsEffect(new QGraphicsOpacityEffect(picker));
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(toggle);
        line->addWidget(picker);
        rows->addWidget(row);
        m_rowWidgets[reminder] = {toggle, picker};

        // The reminder is captured by value, since the loop variable is gone by the time the
        // switch is used.
        connect(toggle, &QAbstractButton::toggled, this,
                [this, reminder](bool on) { m_model.setEnabled(reminder, on); });
        // timeChanged also fires for the single steps of an edit, so the model may get several
        // times before the user is finished.
        connect(picker, &QTimeEdit::timeChanged, this,
                [this, reminder](QTime time) { m_model.setTime(reminder, time); });
    }
    m_settingsRow =
        new ReminderPermissionRow(symbol(QStringLiteral("bell.badge")), PulseColor::PulseInkMute,
                                  tr("Notification settings"));
    m_settingsRow->setObjectName(QStringLiteral("notificationSettingsRow"));
    connect(m_settingsRow, &QAbstractButton::clicked, this, &RemindersSection::openSettings);
    rows->addWidget(m_settingsRow);
    m_content->addWidget(m_rows);

    connect(&m_model, &RemindersSectionModel::displayChanged, this, &RemindersSection::refresh);
    // Fills the controls and picks the first page. The connections above are already live by now,
    // which is one reason why refresh() must block signals.
    refresh();
}

// Returns null for a reminder that has no row, as does picker() below.
ToggleSwitch* RemindersSection::toggle(ReminderID reminder) const {
    const auto it = m_rowWidgets.find(reminder);
    return it == m_rowWidgets.end() ? nullptr : it->second.toggle;
}

QTimeEdit* RemindersSection::picker(ReminderID reminder) const {
    const auto it = m_rowWidgets.find(reminder);
    return it == m_rowWidgets.end() ? nullptr : it->second.picker;
}

// Brings the widgets in line with the model: first the page, then the page sizes, then the row
// values. It can run at any time after construction and leaves the model unchanged.
void RemindersSection::refresh() {
    const RemindersSectionModel::Display display = m_model.display();
    switch (display.content) {
    case RemindersSectionModel::Content::allowRow:
        m_content->setCurrentWidget(m_allowRow);
        break;
    case RemindersSectionModel::Content::offRow:
        m_content->setCurrentWidget(m_offRow);
        break;
    case RemindersSectionModel::Content::noServiceRow:
        m_content->setCurrentWidget(m_noServiceRow);
        break;
    case RemindersSectionModel::Content::reminderRows:
        m_content->setCurrentWidget(m_rows);
        break;
    }
    // Only the current page takes room.
    for (int i = 0; i < m_content->count(); ++i) {
        // A stack normally asks for the height of its tallest page. An ignored vertical policy
        // takes a hidden page out of that, so the single allow row doesn't reserve the height of
        // all the reminder rows. The width still follows the widest page.
        QWidget* page = m_content->widget(i);
        page->setSizePolicy(QSizePolicy::Preferred, page == m_content->currentWidget()
                                                        ? QSizePolicy::Preferred
                                                        : QSizePolicy::Ignored);
    }
    // The layout gives the page its room: resizing the stack by hand would
    // squeeze the rows under the focus until the next layout pass.
    m_content->updateGeometry();

    // Rows are filled whichever page is showing. at() throws for a reminder the constructor made
    // no row for, so the model's rows must stay within allReminders().
    for (const RemindersSectionModel::Row& row : display.rows) {
        const RowWidgets& widgets = m_rowWidgets.at(row.reminder);
        {
            // Without the blocker, setChecked() would emit toggled and send the model's own value
            // back through setEnabled().
            const QSignalBlocker blockToggle(widgets.toggle);
            widgets.toggle->setChecked(row.isEnabled);
        }
        // A time that already matches isn't set again, so a refresh caused by the user's own edit
        // leaves the field alone.
        if (widgets.picker->time() != row.time) {
            const QSignalBlocker blockPicker(widgets.picker);
            widgets.picker->setTime(row.time);
        }
        widgets.picker->setEnabled(row.pickerEnabled);
        // The cast relies on the constructor having installed exactly this effect type; giving the
        // picker another effect would break it.
        auto* fade = static_cast<QGraphicsOpacityEffect*>(widgets.picker->graphicsEffect());
        fade->setOpacity(row.pickerOpacity);
        // At full opacity the picker draws itself, without the effect.
        fade->setEnabled(row.pickerOpacity < 1.0);
    }
    // The section's own size hint may have changed with the page, so the surrounding layout has to
    // ask for it again.
    updateGeometry();
}

// Reached from both the "off" row and the settings row. A second click while the sheet is open
// does nothing.
void RemindersSection::openSettings() {
    if (m_settingsSheet)
        return;
    // Works on the section's own model, so a flip of the switch reaches the model while the sheet
    // is still open.
    m_settingsDialog = new NotificationSettingsDialog(m_model);
    // A sheet inside the window, over the sheet this section sits in.
    m_settingsSheet =
        SheetOverlay::present(m_settingsDialog, this, QStringLiteral("NotificationSettingsSheet"));
    connect(m_settingsDialog, &NotificationSettingsDialog::closeRequested, m_settingsSheet,
            &QDialog::close);
    // The section stands for the system settings the user would come back
    // from: it reads the answer again as soon as the sheet closes.
    connect(m_settingsSheet, &QDialog::finished, this, [this] {
        // Closed: a click opens them again at once, before the closed sheet
        // is deleted.
        m_settingsSheet.clear();
        // Both pointers are emptied before the model is told, so anything that reacts to
        // settingsClosed() finds no sheet open.
        m_settingsDialog.clear();
        m_model.settingsClosed();
    });
}
