/*
 * Turns the notices model's flags into a list of notices and keeps the stack centred along the top
 * edge of its parent. Each noticesChanged rebuilds the whole list, and the base class compares
 * keys to decide what enters, stays or leaves. Those transitions emit resized as they move, which
 * places the stack again at its new height. The constructor only connects signals; notices first
 * appear with a refresh.
 */
#include "chat/views/ChatNoticesView.h"

#include "chat/ChatScreenModel.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TransientBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ChatNoticesView::ChatNoticesView(ChatScreenModel& model, QWidget* parent)
    : ChatNoticeStack(parent)
    , m_model(model) {
    connect(this, &ChatNoticeStack::resized, this, &ChatNoticesView::place);
    connect(&m_model.notices(), &ChatNoticesModel::noticesChanged, this, &ChatNoticesView::refresh);
}

void ChatNoticesView::refresh() {
    // Notices are kept by key, so that a refresh does not replay their entrance.
    QList<ChatNoticeStack::Notice> notices;
    // The key joins icon and text, so a changed text counts as a new notice: the old banner leaves
    // while the new one enters. Under the same key the existing widget stays, with the handler it
    // was built with.
    auto banner = [&](const QString& text, const QString& icon, PulseColor tint,
                      std::function<void()> onTap, const QString& accessibleName = {}) {
        // The maker captures by value because setNotices calls it after banner() has returned and
        // its arguments are gone.
        notices.append(
            {icon + u'|' + text, [this, text, icon, tint, onTap, accessibleName](QWidget* parent) {
                 auto* view = new TransientBanner({text, icon, ThemedColor(tint)}, parent);
                 if (onTap) {
                     auto* button = new QPushButton(view);
                     button->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
                     button->setFlat(true);
                     button->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
                     button->setCursor(Qt::PointingHandCursor);
                     // No layout sizes the button; it is made oversized and the banner clips it,
                     // so the click area follows the banner's size.
                     button->setGeometry(0, 0, 2000, 200);
                     connect(button, &QPushButton::clicked, this, onTap);
                 }
                 return view;
             }});
    };
    ChatNoticesModel& model = m_model.notices();
    // The flags are tested independently, so several notices can show together, top to bottom in
    // the order of these tests.
    if (m_model.isStandalone() && model.offDayCompletionVisibleDate())
        banner(
            model.replyReadyText(), QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue,
            [this] { m_model.notices().switchToOffDayCompletion(); },
            model.replyReadyText() + tr(". Click to switch."));
    if (model.voiceErrorVisible())
        banner(tr("Couldn't start recording."), QStringLiteral("exclamationmark.triangle.fill"),
               PulseColor::PulseBad, {});
    if (model.transcribeRetryVisible())
        banner(
            tr("Couldn't transcribe — click to retry."), QStringLiteral("arrow.clockwise"),
            PulseColor::PulseBad, [this] { m_model.notices().retryTranscription(); },
            tr("Couldn't transcribe. Click to retry."));
    if (model.transcribeEmptyVisible())
        banner(tr("Didn't catch that."), QStringLiteral("ear"), PulseColor::PulseInkSoft, {});
    if (model.sentAsBarcodeVisible()) {
        notices.append({QStringLiteral("barcode"), [this](QWidget* parent) {
                            auto* toast = new QWidget(parent);
                            toast->setObjectName(QStringLiteral("barcodeToast"));
                            toast->setAccessibleName(tr("Sent as barcode. Click Undo to cancel."));
                            // Selecting by object name keeps the rounded background off the label
                            // inside.
                            toast->setStyleSheet(
                                QStringLiteral("#barcodeToast{background:%1;border-radius:16px;}"
                                               "QLabel,QPushButton{color:white;}")
                                    .arg(PulsePalette::color(PulseColor::PulseBlueDeep).name()));
                            auto* row = new QHBoxLayout(toast);
                            row->setContentsMargins(12, 8, 12, 8);
                            auto* label = new QLabel(tr("Sent as barcode"), toast);
                            label->setFont(PulseFont::heavy14());
                            row->addWidget(label);
                            auto* undo = new QPushButton(tr("Undo"), toast);
                            undo->setFont(PulseFont::heavy14());
                            undo->setAccessibleName(tr("Undo"));
                            undo->setStyleSheet(
                                QStringLiteral("background:rgba(255,255,255,46);border-radius:10px;"
                                               "padding:2px 8px;color:white;"));
                            // The click only calls the model; the toast leaves once a refresh
                            // finds the flag cleared.
                            connect(undo, &QPushButton::clicked, &m_model.dictation(),
                                    &ChatDictationModel::undoBarcodeSend);
                            row->addWidget(undo);
                            return toast;
                        }});
    }
    setNotices(notices);
    place();
}

void ChatNoticesView::place() {
    const QWidget* host = parentWidget();
    if (!host)
        return;
    // Slots change their size hints while they move, so the layout is brought up to date before
    // its hint is read.
    layout()->activate();
    const QSize hint = layout()->sizeHint();
    const int width = host->width();
    // Keeps 14 pixels free on each side and otherwise takes at least 200: in a host 200 wide, a
    // hint of 100 gives min(172, 200) = 172, at x 14. A host narrower than 28 gives 0, not a
    // negative width.
    const int w = std::max(0, std::min(width - 28, std::max(hint.width(), 200)));
    setGeometry((width - w) / 2, 0, w, hint.height());
    raise();
}
