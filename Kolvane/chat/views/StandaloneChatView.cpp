#include "chat/views/StandaloneChatView.h"

#include "day/CatchUpSheetModel.h"
#include "day/DayTypeChipModel.h"
#include "day/views/CatchUpBannerView.h"
#include "day/views/CatchUpSheet.h"
#include "day/views/ChatHeader.h"
#include "day/views/DayScreensSetup.h"
#include "day/views/MealDeviationSheet.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int bannerHeight = 48;
constexpr int bannerMs = 250;

} // namespace

StandaloneChatView::StandaloneChatView(std::unique_ptr<ChatScreenModel> model, DayScreenHost* host,
                                       ChatImagePicker* picker, QWidget* parent)
    : QWidget(parent) {
    Q_ASSERT(model && model->isStandalone());
    setObjectName(QStringLiteral("StandaloneChatView"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = makeChatHeader(host, model->dayState(), model->dayScreens(), this);
    column->addWidget(m_header);

    m_chat = new ChatView(std::move(model), picker, 0, this);
    ChatScreenModel* screen = &m_chat->model();
    m_banner = new CatchUpBannerView({0}, this);
    connect(m_banner, &CatchUpBannerView::tapped, this,
            [screen] { screen->dayCard().openCatchUp(); });
    // The banner slides down from under the header and fades in.
    m_banner->setMaximumHeight(0);
    m_banner->setGraphicsEffect(new QGraphicsOpacityEffect(m_banner));
    m_banner->hide();
    m_bannerAnimation = new QPropertyAnimation(m_banner, "maximumHeight", this);
    m_bannerAnimation->setDuration(bannerMs);
    m_bannerAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_bannerAnimation, &QPropertyAnimation::valueChanged, this, [this](const QVariant& v) {
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_banner->graphicsEffect()))
            fade->setOpacity(std::clamp(v.toDouble() / bannerHeight, 0.0, 1.0));
    });
    connect(m_bannerAnimation, &QPropertyAnimation::finished, this, [this] {
        if (!m_bannerShown)
            m_banner->hide();
    });
    column->addWidget(m_banner);
    column->addWidget(m_chat, 1);
    // The notices float over the whole screen, header included: the chat
    // places them at its top edge, which is this view's top edge once they
    // belong here.
    m_chat->notices()->setParent(this);

    connect(&screen->dayCard(), &ChatDayCardModel::catchUpChanged, this,
            &StandaloneChatView::refresh);
    Appearance::current().followColorScheme(this);
    refresh();
}

void StandaloneChatView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}

void StandaloneChatView::refresh() {
    ChatDayCardModel& model = m_chat->model().dayCard();
    m_banner->setFields({model.catchUpCount()});
    showBanner(model.catchUpBannerShown());
    presentCatchUp();
}

void StandaloneChatView::showBanner(bool shown) {
    if (shown == m_bannerShown)
        return;
    m_bannerShown = shown;
    m_bannerAnimation->stop();
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_banner->graphicsEffect());
    if (Appearance::current().reduceMotion()) {
        m_banner->setMaximumHeight(shown ? bannerHeight : 0);
        if (fade)
            fade->setOpacity(1);
        m_banner->setVisible(shown);
        return;
    }
    m_banner->show();
    m_bannerAnimation->setStartValue(m_banner->maximumHeight());
    m_bannerAnimation->setEndValue(shown ? bannerHeight : 0);
    m_bannerAnimation->start();
}

void StandaloneChatView::presentCatchUp() {
    ChatDayCardModel& model = m_chat->model().dayCard();
    if (!model.catchUpOpen() || m_catchUpDialog)
        return;
    QPointer<ChatDayCardModel> screen(&model);
    ChatScreenModel& chat = m_chat->model();
    const DayScreens screens = chat.dayScreens();
    // The catch-up sheet and its checkup form take the shared day store:
    // they read the day as it is now and load it again after each answer.
    // A sheet of the window: the panel is known only once it shows, and the
    // sheet's own end closes it.
    auto panel = std::make_shared<QPointer<QDialog>>();
    auto* sheet = new CatchUpSheet(
        screens.catchUp(
            chat.dayState(), chat.host()->currentDate(),
            [screen](const QString& text) {
                if (screen)
                    screen->catchUpAddSomething(text);
            },
            [panel] {
                if (*panel)
                    (*panel)->close();
            }),
        {CheckupFormSheet::factory(screens, chat.dayState()),
         MealDeviationSheet::factory<MealDeviationRequest>(screens.mealDeviations()),
         chat.trainingTypeList()});
    QDialog* dialog =
        SheetOverlay::present(sheet, this, QStringLiteral("CatchUpDialog"), QSize(420, 640));
    dialog->setWindowTitle(tr("Catch up"));
    *panel = dialog;
    // Closing the sheet, however it closes, resets the flag so that the
    // banner can open it again.
    connect(dialog, &QObject::destroyed, &model, &ChatDayCardModel::closeCatchUp);
    m_catchUpDialog = dialog;
}
