/*
 * Lays out a modal sheet as one page (bar, title, body, footer) and shows it either as a panel
 * inside the presenter's window or as a dialog of its own. The constructor builds the page once
 * from the config and wraps it in a stack if the config asks for one. Both the constructor, for
 * the space at the top, and presentAsSheet(), for the height, take their answers from
 * presentation(), so the two agree.
 */
#include "ui/ModalScaffold.h"

#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBarHeight = 52;
constexpr int kBarSideInset = 12;
constexpr int kDragIndicatorSpace = 14;

// Automatic counts as large here, so inlineTitle alone puts the title in the bar.
bool isLargeTitle(TitleDisplayMode mode) {
    return mode != TitleDisplayMode::inlineTitle;
}

} // namespace

// With automatic visibility, the detents {large} give no indicator and {medium, large} give one;
// visible forces it even for a single detent, and hidden suppresses it.
std::optional<ModalScaffold::Presentation> ModalScaffold::presentation(const Config& config) {
    if (!config.wrapsNavigationStack)
        return std::nullopt;
    // The platform shows the indicator by itself only when there is more than
    // one height to drag between.
    const bool indicator =
        config.dragIndicator == Visibility::visible ||
        (config.dragIndicator == Visibility::automatic && config.detents.size() > 1);
    return Presentation{PulseColor::PulseSheet, config.detents, indicator};
}

// In a window 800 high, medium gives 400 and large 760. Large leaves 40 pixels of the window
// uncovered and stops at 0 when the window is lower than that.
int ModalScaffold::detentHeight(PresentationDetent detent, int availableHeight) {
    switch (detent) {
    case PresentationDetent::medium:
        return availableHeight / 2;
    case PresentationDetent::large:
        return std::max(0, availableHeight - 40);
    }
    return availableHeight;
}

ModalScaffold::ModalScaffold(Config config, QWidget* content, QWidget* footer, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_content(content)
    , m_footer(footer) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Reads m_config, because the parameter was moved from in the initialiser list.
    const std::optional<Presentation> shown = presentation(m_config);
    if (shown && shown->showsDragIndicator)
        layout->addSpacing(kDragIndicatorSpace);
    QWidget* page = buildPage();
    if (m_config.wrapsNavigationStack) {
        // Without its own stack m_stack stays null, which is how navigationStack() tells callers
        // that the page belongs to someone else's stack.
        m_stack = new QStackedWidget(this);
        m_stack->addWidget(page);
        layout->addWidget(m_stack);
    } else {
        layout->addWidget(page);
    }
    // The wide button at the foot is the sheet's primary action: Return runs it.
    if (m_footer) {
        // The footer may be the button itself or a container around it. A container with no such
        // button, or with several, sets no primary action, since none stands out.
        auto* primary = qobject_cast<ModalPrimaryButton*>(m_footer);
        const QList<ModalPrimaryButton*> inside = m_footer->findChildren<ModalPrimaryButton*>();
        if (!primary && inside.size() == 1)
            primary = inside.first();
        if (primary)
            KeyboardPolicy::setPrimaryAction(this, primary);
    }
    Appearance::current().followColorScheme(this);
}

// Runs once, from the constructor, and fills in the item and title members as it goes. The content
// and footer become children of the page, so they are destroyed with it.
QWidget* ModalScaffold::buildPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar: leading item, title, trailing item. The two outer columns share
    // the spare width equally, so an inline title stays centred.
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("modalBar"));
    bar->setMinimumHeight(kBarHeight);
    auto* barLayout = new QGridLayout(bar);
    barLayout->setContentsMargins(kBarSideInset, 6, kBarSideInset, 6);
    barLayout->setHorizontalSpacing(8);
    barLayout->setColumnStretch(0, 1);
    barLayout->setColumnStretch(2, 1);
    m_leadingItem = m_config.leading.makeItem(bar);
    m_trailingItem = m_config.trailing.makeItem(bar);
    // A slot may yield no item; its column then stays empty.
    if (m_leadingItem)
        barLayout->addWidget(m_leadingItem, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (m_trailingItem)
        barLayout->addWidget(m_trailingItem, 0, 2, Qt::AlignRight | Qt::AlignVCenter);

    m_titleLabel = new PulseLabel(m_config.title, page);
    m_titleLabel->setObjectName(QStringLiteral("modalTitle"));
    m_titleLabel->setColor(PulseColor::PulseInk);
    m_titleLabel->setAccessibleName(m_config.title);
    // A large title gets a row of its own under the bar and may wrap.
    if (isLargeTitle(m_config.titleDisplayMode)) {
        m_titleLabel->setFont(PulseFont::makeSystem(28, QFont::Bold));
        m_titleLabel->setContentsMargins(20, 0, 20, 8);
        m_titleLabel->setWordWrap(true);
        column->addWidget(bar);
        column->addWidget(m_titleLabel);
    } else {
        m_titleLabel->setFont(PulseFont::makeSystem(17, PulseFont::semibold));
        m_titleLabel->setAlignment(Qt::AlignCenter);
        // Adding the label to the bar's layout also moves it from the page to the bar.
        barLayout->addWidget(m_titleLabel, 0, 1, Qt::AlignCenter);
        column->addWidget(bar);
    }

    if (m_content) {
        m_content->setParent(page);
        column->addWidget(m_content, 1);
    } else {
        // With no content, the stretch takes up the spare height in its place and keeps the footer
        // at the bottom edge.
        column->addStretch(1);
    }
    if (m_footer) {
        m_footer->setParent(page);
        // A footer that wants the full width gets it; a smaller one is centred.
        const bool fills = m_footer->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        // An empty alignment lets the footer fill the row. A Preferred policy can grow but lacks
        // ExpandFlag, so such a footer is centred at its size hint.
        column->addWidget(m_footer, 0, fills ? Qt::Alignment() : Qt::AlignHCenter);
    }
    return page;
}

QDialog* ModalScaffold::presentAsSheet(QWidget* presenter) {
    // Inside a window that presents sheets in itself: a panel there, sized
    // to the scaffold.
    if (presenter && SheetOverlay::find(presenter)) {
        QDialog* sheet =
            SheetOverlay::present(this, presenter, objectName() + QStringLiteral("Sheet"));
        sheet->setWindowTitle(m_config.title);
        // A sheet that rests at the large height alone keeps it, whatever
        // its content does.
        const std::optional<Presentation> shown = presentation(m_config);
        auto* panel = qobject_cast<SheetPanel*>(sheet);
        // The list must hold large and nothing else, as the default config does; {medium, large}
        // does not match, nor does a scaffold without its own stack.
        if (panel && shown &&
            shown->detents == QList<PresentationDetent>{PresentationDetent::large}) {
            panel->setKeepsLargeHeight(true);
            // The flag is set after the sheet was presented, so the overlay has to lay it out
            // again.
            if (auto* overlay = SheetOverlay::find(panel))
                overlay->relayout();
        }
        return sheet;
    }
    QWidget* host = presenter ? presenter->window() : nullptr;
    auto* dialog = new QDialog(host);
    // The layout below makes the scaffold a child of the dialog, so closing the dialog deletes the
    // scaffold too; pointers to either end there.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(m_config.title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    // For a host 1000 by 700 with {medium, large}, the width is 560 and the height the smaller of
    // 350 and 660, so 350. A host 400 wide gives 360, and the width never drops below 320. Without
    // a host, the height is worked out from 800.
    if (const std::optional<Presentation> shown = presentation(m_config)) {
        const int available = host ? host->height() : 800;
        const int width = host ? std::min(560, std::max(320, host->width() - 40)) : 560;
        // Starting from the full height means an empty detent list leaves the sheet at that
        // height.
        int height = available;
        for (PresentationDetent detent : shown->detents)
            height = std::min(height, detentHeight(detent, available));
        dialog->resize(width, height);
    }
    // show() does not wait for the sheet to close, so the caller gets the dialog while it is open.
    dialog->show();
    return dialog;
}

void ModalScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ThemedColor(PulseColor::PulseSheet).resolve());
    // No drag indicator: a desktop sheet is not dragged; Escape and its close
    // control dismiss it.
}
