#include "app/views/AccountSheet.h"

#include "health/views/CheckupFieldConfigView.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

QString symbol(const QString& name) {
    const QString own = QStringLiteral(":/app/symbols/%1.svg").arg(name);
    return TemplateImage::exists(own) ? own : TemplateImage::symbolPath(name);
}

// One symbol in a shared colour, in the box that text of `pointSize` gives it.
class SymbolView : public QWidget {
public:
    SymbolView(const QString& name, qreal pointSize, ThemedColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(name)
        , m_color(color) {
        const int side = qCeil(TemplateImage::symbolBox(pointSize));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Appearance::current().followColorScheme(this);
    }
    void setName(const QString& name) {
        if (m_name == name)
            return;
        m_name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paint(painter, symbol(m_name), QRectF(rect()), m_color.resolve());
    }

private:
    QString m_name;
    ThemedColor m_color;
};

// The thin line between the sheet's entries.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedHeight(1);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseLine));
    }
};

// The initials on a filled circle.
class AvatarView : public QLabel {
public:
    static constexpr int side = 44;
    explicit AvatarView(QWidget* parent = nullptr)
        : QLabel(parent) {
        setFixedSize(side, side);
        setFont(PulseFont::makeSystem(14, PulseFont::heavy));
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(PulsePalette::color(PulseColor::PulseInk));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A one-line label that cuts its text where it does not fit.
class ElidingLabel : public PulseLabel {
public:
    ElidingLabel(Qt::TextElideMode mode, QWidget* parent = nullptr)
        : PulseLabel({}, parent)
        , m_mode(mode) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(color().resolve());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), m_mode, contentsRect().width()));
    }

private:
    Qt::TextElideMode m_mode;
};

// A button whose look is its child widgets: the whole rectangle, gaps
// included, takes the click.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Labels inside take their colour from the window-text role that
        // PulseLabel sets, not from the button-text role of a button.
        setBackgroundRole(QPalette::Window);
        setForegroundRole(QPalette::WindowText);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QPainter painter(this);
        QColor ring = PulsePalette::color(PulseColor::PulseBlue);
        ring.setAlphaF(0.35);
        painter.setPen(QPen(ring, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// The sheet's texts let clicks through to the rows they sit in.
PulseLabel* clickThrough(PulseLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

PulseLabel* eyebrow(const QString& text) {
    auto* l = new PulseLabel(text);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(l);
    return clickThrough(l);
}

// A leading column with the sections' spacing and padding.
QVBoxLayout* columnFrame(QWidget* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(AccountSheet::horizontalPadding, AccountSheet::verticalPadding,
                               AccountSheet::horizontalPadding, AccountSheet::verticalPadding);
    layout->setSpacing(8);
    return layout;
}

} // namespace

AccountSheet::AccountSheet(AccountSheetModel::Collaborators collaborators,
                           std::optional<AccountSheetModel::AppHooks> app, Hosted hosted,
                           QWidget* parent)
    : QWidget(parent)
    , m_hosted(std::move(hosted))
    , m_model(new AccountSheetModel(
          collaborators, std::move(app), [this] { emit dismissRequested(); }, this)) {
    setObjectName(QStringLiteral("AccountSheetView"));
    build();
    connect(m_model, &AccountSheetModel::changed, this, &AccountSheet::refresh);
    Appearance::current().followColorScheme(this);
    refresh();
}

AccountSheet::~AccountSheet() {
    if (m_deleteAlert)
        delete m_deleteAlert.data();
    if (m_targetsEditor)
        delete m_targetsEditor.data();
}

void AccountSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

QWidget* AccountSheet::hosted(const std::function<QWidget*()>& factory, const QString& viewName) {
    if (factory) {
        if (QWidget* widget = factory()) {
            if (widget->objectName().isEmpty())
                widget->setObjectName(viewName);
            return widget;
        }
    }
    // Nothing to show: an empty widget, never the screen's name.
    auto* nothing = new QWidget;
    nothing->setObjectName(viewName);
    return nothing;
}

void AccountSheet::addDivider(QVBoxLayout* column, QWidget* entry) {
    auto* divider = new Divider;
    column->addWidget(divider);
    if (entry)
        m_shortcuts.append({divider, qobject_cast<QAbstractButton*>(entry)});
}

void AccountSheet::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bar: the close button, and a way back from a pushed screen.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 4);
    m_closeButton = new CloseCircleButton({closeButtonDiameter, false});
    connect(m_closeButton, &CloseCircleButton::clicked, this, [this] {
        if (!pushedScreenBusy())
            emit dismissRequested();
    });
    bar->addWidget(m_closeButton);
    auto* back = new RowButton;
    auto* backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(8, 4, 8, 4);
    backRow->setSpacing(4);
    backRow->addWidget(new SymbolView(QStringLiteral("chevron.left"), 14, PulseColor::PulseBlue));
    backRow->addWidget(clickThrough(PulseLabel::label(
        tr("Back"), PulseFont::makeSystem(15, QFont::DemiBold), PulseColor::PulseBlue)));
    back->setAccessibleName(tr("Back"));
    connect(back, &QAbstractButton::clicked, this, &AccountSheet::popScreen);
    m_backBar = back;
    back->hide();
    bar->addWidget(back);
    bar->addStretch();
    root->addLayout(bar);

    m_stack = new QStackedWidget;
    root->addWidget(m_stack, 1);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // the sheet's colour shows through
    m_stack->addWidget(m_scroll);

    // 1. Profile row.
    auto* profile = new QWidget;
    auto* profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
    profileRow->setSpacing(12);
    m_avatar = new AvatarView;
    profileRow->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new ElidingLabel(Qt::ElideRight);
    m_name->setFont(PulseFont::makeSystem(16, PulseFont::heavy));
    m_name->setColor(PulseColor::PulseInk);
    m_email = new ElidingLabel(Qt::ElideMiddle);
    m_email->setFont(PulseFont::regular14());
    m_email->setColor(PulseColor::PulseInkSoft);
    names->addWidget(m_name);
    names->addWidget(m_email);
    profileRow->addLayout(names, 1);
    auto* edit = new RowButton;
    auto* editLayout = new QHBoxLayout(edit);
    editLayout->setContentsMargins(8, 8, 8, 8);
    editLayout->addWidget(
        new SymbolView(QStringLiteral("chevron.right"), 14, PulseColor::PulseInkMute));
    edit->setAccessibleName(tr("Edit profile"));
    connect(edit, &QAbstractButton::clicked, this,
            [this] { push(hosted(m_hosted.editProfile, QStringLiteral("EditProfileView"))); });
    m_editProfile = edit;
    profileRow->addWidget(edit);
    // A screen the app does not have yet is not offered. (Hidden or shown
    // once it has its place: a button shown without a parent would flash up
    // as a window of its own and take the focus from the app's window.)
    edit->setVisible(bool(m_hosted.editProfile));
    column->addWidget(profile);

    const auto shortcutRow = [](const QString& symbolName, const QString& title,
                                const QString& subtitle) {
        auto* row = new RowButton;
        row->setObjectName(title);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
        layout->setSpacing(12);
        layout->addWidget(new SymbolView(symbolName, 16, PulseColor::PulseBlue));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            clickThrough(PulseLabel::label(title, PulseFont::heavy15(), PulseColor::PulseInk)));
        auto* sub = clickThrough(
            PulseLabel::label(subtitle, PulseFont::medium10(), PulseColor::PulseInkMute));
        sub->setWordWrap(true);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        layout->addWidget(
            new SymbolView(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
        row->setAccessibleName(title);
        row->setAccessibleDescription(subtitle);
        return row;
    };

    // 2. Food estimate hand-off.
    m_foodEstimate = shortcutRow(QStringLiteral("sparkles"), tr("Add a food estimate"),
                                 tr("No exact match? Estimate the macros and log it."));
    connect(m_foodEstimate, &QAbstractButton::clicked, m_model,
            &AccountSheetModel::openFoodEstimate);
    addDivider(column, m_foodEstimate);
    column->addWidget(m_foodEstimate);

    // 3-4. Daily targets: the whole column opens the editor.
    column->addWidget(new Divider);
    auto* targetsFrame = new QWidget;
    auto* targetsPadding = new QVBoxLayout(targetsFrame);
    targetsPadding->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                       verticalPadding);
    auto* targets = new RowButton;
    auto* targetsColumn = new QVBoxLayout(targets);
    targetsColumn->setContentsMargins(0, 0, 0, 0);
    targetsColumn->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(eyebrow(tr("DAILY TARGETS")));
    header->addStretch();
    header->addWidget(
        new SymbolView(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
    targetsColumn->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    const PulseColor rowColors[] = {PulseColor::PulseBlue, PulseColor::PulseFat,
                                    PulseColor::PulseCarb, PulseColor::PulseInk};
    for (PulseColor rowColor : rowColors) {
        auto* rowLayout = new QHBoxLayout;
        rowLayout->setContentsMargins(0, 8, 0, 8);
        rowLayout->setSpacing(12);
        auto* dot = new QWidget;
        dot->setFixedSize(8, 8);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        dot->installEventFilter(this);
        dot->setProperty("dotColor", int(rowColor));
        rowLayout->addWidget(dot);
        auto* name =
            clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk));
        name->setObjectName(QStringLiteral("targetLabel"));
        rowLayout->addWidget(name);
        rowLayout->addStretch();
        auto* value = clickThrough(
            PulseLabel::label({},
                              PulseFont::makeSystemVariant(14, PulseFont::heavy,
                                                           PulseFont::Variant::monospacedDigits),
                              rowColor));
        rowLayout->addWidget(value);
        m_targetValues.append(value);
        rows->addLayout(rowLayout);
    }
    targetsColumn->addLayout(rows);
    targets->setAccessibleName(tr("Daily targets"));
    targets->setAccessibleDescription(tr("Opens edit targets"));
    connect(targets, &QAbstractButton::clicked, m_model, &AccountSheetModel::openEditTargets);
    m_targetsButton = targets;
    targetsPadding->addWidget(targets);
    column->addWidget(targetsFrame);

    // 5-6. Weight (only once the app has its trend row).
    if (m_hosted.weightTrendRow) {
        column->addWidget(new Divider);
        auto* weight = new QWidget;
        auto* weightColumn = columnFrame(weight);
        weightColumn->addWidget(eyebrow(tr("WEIGHT")));
        weightColumn->addWidget(hosted(
            [this] {
                return m_hosted.weightTrendRow([this] {
                    push(hosted(m_hosted.weightTrend, QStringLiteral("WeightTrendView")));
                });
            },
            QStringLiteral("WeightTrendRow")));
        column->addWidget(weight);
    }

    // The weight sync with the health store, where there is one.
    if (m_hosted.appleHealthSync) {
        column->addWidget(new Divider);
        auto* health = new QWidget;
        columnFrame(health)->addWidget(
            hosted(m_hosted.appleHealthSync, QStringLiteral("AppleHealthSyncSection")));
        column->addWidget(health);
    }

    // 7. Scales.
    if (m_hosted.scales) {
        column->addWidget(new Divider);
        auto* scales = new QWidget;
        columnFrame(scales)->addWidget(hosted(m_hosted.scales, QStringLiteral("ScalesSection")));
        column->addWidget(scales);
    }

    // 8-9. Reply language.
    column->addWidget(new Divider);
    auto* language = new QWidget;
    auto* languageColumn = columnFrame(language);
    languageColumn->addWidget(eyebrow(tr("LANGUAGE")));
    auto* menuButton = new RowButton;
    auto* menuRow = new QHBoxLayout(menuButton);
    menuRow->setContentsMargins(0, 8, 0, 8);
    auto* current =
        clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk));
    current->setObjectName(QStringLiteral("currentLanguage"));
    menuRow->addWidget(current);
    menuRow->addStretch();
    auto* spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6);
    spinner->setObjectName(QStringLiteral("languageSpinner"));
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuRow->addWidget(spinner);
    auto* chevron = new SymbolView(QStringLiteral("chevron.down"), 12, PulseColor::PulseInkMute);
    chevron->setObjectName(QStringLiteral("languageChevron"));
    menuRow->addWidget(chevron);
    m_languageMenu = new QMenu(this);
    for (const AccountSheetModel::LanguageItem& item : m_model->fields().languages) {
        QAction* action = m_languageMenu->addAction(item.name);
        action->setData(item.code);
        action->setCheckable(true);
        connect(action, &QAction::triggered, m_model,
                [this, code = item.code] { m_model->chooseLanguage(code); });
    }
    connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton] {
        m_languageMenu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    menuButton->setAccessibleName(tr("Reply language"));
    m_languageButton = menuButton;
    languageColumn->addWidget(menuButton);
    m_languageError =
        clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad));
    m_languageError->setWordWrap(true);
    languageColumn->addWidget(m_languageError);
    column->addWidget(language);

    // 10-13. Memories, checkup fields, My day.
    column->addWidget(new Divider);
    auto* memories = shortcutRow(QStringLiteral("brain"), tr("What the app remembers"),
                                 tr("Preferences and interpretations the app has saved."));
    connect(memories, &QAbstractButton::clicked, this,
            [this] { push(hosted(m_hosted.memories, QStringLiteral("MemoriesView"))); });
    column->addWidget(memories);
    memories->setVisible(bool(m_hosted.memories));
    m_checkupFields = shortcutRow(QStringLiteral("checklist"), tr("Checkup fields"),
                                  tr("Choose morning, evening, or both, and reorder."));
    connect(m_checkupFields, &QAbstractButton::clicked, this, [this] {
        QWidget* screen = hosted(m_hosted.checkupFields, QStringLiteral("CheckupFieldConfigView"));
        // A saved editor goes back to the sheet's own page.
        if (auto* editor = qobject_cast<CheckupFieldConfigView*>(screen))
            connect(editor, &CheckupFieldConfigView::dismissRequested, this,
                    &AccountSheet::popScreen, Qt::QueuedConnection);
        push(screen);
    });
    addDivider(column, m_checkupFields);
    column->addWidget(m_checkupFields);
    m_myDay = shortcutRow(QStringLiteral("calendar.badge.clock"), tr("My day"),
                          tr("Manage your daily slots and usual times."));
    connect(m_myDay, &QAbstractButton::clicked, m_model, &AccountSheetModel::openMyDay);
    addDivider(column, m_myDay);
    column->addWidget(m_myDay);

    // 14-16. Reminders and the coach spreadsheet.
    if (m_hosted.reminders) {
        column->addWidget(new Divider);
        auto* reminders = new QWidget;
        columnFrame(reminders)->addWidget(
            hosted(m_hosted.reminders, QStringLiteral("RemindersSection")));
        column->addWidget(reminders);
    }
    if (m_hosted.mentorSheet) {
        column->addWidget(new Divider);
        auto* mentor = new QWidget;
        columnFrame(mentor)->addWidget(hosted(
            [this] {
                QPointer<AccountSheetModel> model(m_model);
                return m_hosted.mentorSheet([model](const QUrl& url) {
                    if (model)
                        model->openWebAddress(url);
                });
            },
            QStringLiteral("MentorSheetSection")));
        column->addWidget(mentor);
    }

    // 17-18. Advanced: account deletion.
    column->addWidget(new Divider);
    auto* advanced = new QWidget;
    auto* advancedColumn = columnFrame(advanced);
    auto* advancedHeader = new RowButton;
    auto* advancedRow = new QHBoxLayout(advancedHeader);
    advancedRow->setContentsMargins(0, 0, 0, 0);
    advancedRow->addWidget(eyebrow(tr("ADVANCED")));
    advancedRow->addStretch();
    auto* advancedChevron =
        new SymbolView(QStringLiteral("chevron.down"), 12, PulseColor::PulseInkMute);
    advancedChevron->setObjectName(QStringLiteral("advancedChevron"));
    advancedRow->addWidget(advancedChevron);
    connect(advancedHeader, &QAbstractButton::clicked, m_model, &AccountSheetModel::toggleAdvanced);
    advancedHeader->setAccessibleName(tr("ADVANCED"));
    m_advancedButton = advancedHeader;
    advancedColumn->addWidget(advancedHeader);
    m_advancedContent = new QWidget;
    auto* advancedInner = new QVBoxLayout(m_advancedContent);
    advancedInner->setContentsMargins(0, 0, 0, 0);
    advancedInner->setSpacing(8);
    auto* warning = clickThrough(
        PulseLabel::label(tr("Deleting your account permanently removes all data. This action is "
                             "irreversible."),
                          PulseFont::regular14(), PulseColor::PulseInkSoft));
    warning->setWordWrap(true);
    warning->setContentsMargins(0, 8, 0, 8);
    advancedInner->addWidget(warning);
    auto* deleteButton = new RowButton;
    auto* deleteRow = new QHBoxLayout(deleteButton);
    deleteRow->setContentsMargins(0, 12, 0, 12);
    deleteRow->addStretch();
    auto* deleteSpinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6);
    deleteSpinner->setObjectName(QStringLiteral("deleteSpinner"));
    deleteSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    deleteRow->addWidget(deleteSpinner);
    auto* deleteText = clickThrough(
        PulseLabel::label(tr("Delete account"), PulseFont::heavy14(), PulseColor::PulseBad));
    deleteText->setObjectName(QStringLiteral("deleteText"));
    deleteRow->addWidget(deleteText);
    deleteRow->addStretch();
    deleteButton->setAccessibleName(tr("Delete account"));
    connect(deleteButton, &QAbstractButton::clicked, m_model, &AccountSheetModel::requestDelete);
    m_deleteButton = deleteButton;
    advancedInner->addWidget(deleteButton);
    advancedColumn->addWidget(m_advancedContent);
    m_deleteError =
        clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad));
    m_deleteError->setWordWrap(true);
    advancedColumn->addWidget(m_deleteError);
    column->addWidget(advanced);

    // 19-20. Sign out.
    column->addWidget(new Divider);
    auto* signOut = new RowButton;
    auto* signOutRow = new QHBoxLayout(signOut);
    signOutRow->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
    signOutRow->setSpacing(8);
    signOutRow->addStretch();
    signOutRow->addWidget(new SymbolView(QStringLiteral("rectangle.portrait.and.arrow.right"), 15,
                                         PulseColor::PulseInk));
    signOutRow->addWidget(clickThrough(
        PulseLabel::label(tr("Sign out"), PulseFont::heavy15(), PulseColor::PulseInk)));
    signOutRow->addStretch();
    signOut->setAccessibleName(tr("Sign out"));
    connect(signOut, &QAbstractButton::clicked, m_model, [this] { m_model->signOut(); });
    m_signOutButton = signOut;
    column->addWidget(signOut);
    column->addStretch();
}

bool AccountSheet::eventFilter(QObject* watched, QEvent* event) {
    // The sheet's dialog stays open while a pushed screen is saving.
    if (watched == SheetOverlay::sheetOf(this) && watched != this && pushedScreenBusy()) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
    }
    // The dots of the target rows.
    if (event->type() == QEvent::Paint) {
        auto* dot = qobject_cast<QWidget*>(watched);
        if (dot && dot->property("dotColor").isValid()) {
            QPainter painter(dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor(dot->property("dotColor").toInt())));
            painter.drawEllipse(QRectF(dot->rect()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountSheet::showAdvanced(bool expanded) {
    if (m_advancedShown == expanded)
        return;
    m_advancedShown = expanded;
    if (m_advancedAnimation)
        m_advancedAnimation->stop();
    const int full = m_advancedContent->sizeHint().height();
    if (Appearance::current().reduceMotion() || !isVisible()) {
        m_advancedContent->setMaximumHeight(QWIDGETSIZE_MAX);
        m_advancedContent->setVisible(expanded);
        return;
    }
    // The warning and the button slide open or closed (ease-out, 0.18 s).
    if (!m_advancedAnimation) {
        m_advancedAnimation = new QPropertyAnimation(m_advancedContent, "maximumHeight", this);
        m_advancedAnimation->setDuration(180);
        m_advancedAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_advancedAnimation, &QPropertyAnimation::finished, this, [this] {
            m_advancedContent->setMaximumHeight(QWIDGETSIZE_MAX);
            m_advancedContent->setVisible(m_advancedShown);
        });
    }
    m_advancedContent->setVisible(true);
    m_advancedAnimation->setStartValue(expanded ? 0 : m_advancedContent->height());
    m_advancedAnimation->setEndValue(expanded ? full : 0);
    m_advancedAnimation->start();
}

QMessageBox* AccountSheet::deleteAlert() const {
    return m_deleteAlert;
}

QDialog* AccountSheet::targetsEditor() const {
    return m_targetsEditor;
}

QAbstractButton* AccountSheet::shortcut(const QString& title) const {
    auto* row = findChild<QAbstractButton*>(title);
    return row && row->isVisibleTo(const_cast<AccountSheet*>(this)) ? row : nullptr;
}

void AccountSheet::refresh() {
    const AccountSheetModel::Fields fields = m_model->fields();

    m_avatar->setText(fields.profile.initials);
    m_name->setText(fields.profile.displayName);
    m_name->setToolTip(fields.profile.displayName);
    m_email->setVisible(fields.profile.email.has_value());
    m_email->setText(fields.profile.email.value_or(QString()));
    m_email->setToolTip(fields.profile.email.value_or(QString()));

    for (const auto& [divider, row] : m_shortcuts) {
        bool shown = true;
        if (row == m_foodEstimate)
            shown = fields.showsFoodEstimate;
        else if (row == m_checkupFields)
            shown = fields.showsCheckupFields && bool(m_hosted.checkupFields);
        else if (row == m_myDay)
            shown = fields.showsMyDay;
        divider->setVisible(shown);
        row->setVisible(shown);
    }

    const QList<PulseLabel*> names =
        m_targetsButton->findChildren<PulseLabel*>(QStringLiteral("targetLabel"));
    for (qsizetype i = 0; i < fields.targets.size() && i < m_targetValues.size(); ++i) {
        m_targetValues[i]->setText(fields.targets[i].text);
        if (i < names.size())
            names[i]->setText(fields.targets[i].label);
    }

    findChild<PulseLabel*>(QStringLiteral("currentLanguage"))->setText(fields.currentLanguageName);
    findChild<QWidget*>(QStringLiteral("languageSpinner"))->setVisible(fields.languageBusy);
    findChild<QWidget*>(QStringLiteral("languageChevron"))->setVisible(!fields.languageBusy);
    m_languageButton->setEnabled(!fields.languageBusy);
    for (QAction* action : m_languageMenu->actions())
        action->setChecked(action->data().toString() == fields.preferredLanguageCode);
    m_languageError->setVisible(fields.languageErrorText.has_value());
    m_languageError->setText(fields.languageErrorText.value_or(QString()));

    static_cast<SymbolView*>(findChild<QWidget*>(QStringLiteral("advancedChevron")))
        ->setName(fields.advancedExpanded ? QStringLiteral("chevron.up")
                                          : QStringLiteral("chevron.down"));
    showAdvanced(fields.advancedExpanded);
    findChild<QWidget*>(QStringLiteral("deleteSpinner"))->setVisible(fields.deleteBusy);
    findChild<QWidget*>(QStringLiteral("deleteText"))->setVisible(!fields.deleteBusy);
    m_deleteButton->setEnabled(!fields.deleteBusy);
    m_deleteError->setVisible(fields.errorText.has_value());
    m_deleteError->setText(fields.errorText.value_or(QString()));

    presentDeleteAlert(fields.confirmDelete);
    presentTargetsEditor(fields.editTargetsOpen);
}

void AccountSheet::presentDeleteAlert(bool shown) {
    if (!shown) {
        if (m_deleteAlert) {
            m_deleteAlert->hide();
            m_deleteAlert->deleteLater();
        }
        return;
    }
    if (m_deleteAlert)
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Delete account?"),
                                  tr("This permanently deletes all your data. This cannot be "
                                     "undone."),
                                  QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("deleteAlert"));
    alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* confirm = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->setWindowModality(Qt::WindowModal);
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        const bool confirmed = alert->clickedButton() == confirm;
        m_deleteAlert = nullptr;
        alert->deleteLater();
        if (confirmed)
            m_model->confirmDeleteAccount();
        else
            m_model->cancelDelete();
    });
    m_deleteAlert = alert;
    alert->open();
}

void AccountSheet::presentTargetsEditor(bool shown) {
    if (!shown) {
        if (m_targetsEditor) {
            QDialog* dialog = m_targetsEditor;
            m_targetsEditor = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
        return;
    }
    if (m_targetsEditor)
        return;
    // The editor's own close waits for the sheet it opens in.
    auto sheet = std::make_shared<QPointer<QDialog>>();
    QPointer<AccountSheetModel> model(m_model);
    QWidget* editor = nullptr;
    if (m_hosted.editTargets) {
        editor = m_hosted.editTargets(
            m_model->editTargetsDate(),
            [model] {
                if (model)
                    model->targetsSaved();
            },
            [sheet] {
                if (*sheet)
                    (*sheet)->accept();
            });
    }
    if (!editor) {
        editor = clickThrough(PulseLabel::label(QStringLiteral("EditTargetsSheet"),
                                                PulseFont::regular14(), PulseColor::PulseInkQuiet));
        editor->setObjectName(QStringLiteral("EditTargetsSheet"));
        editor->setContentsMargins(24, 24, 24, 24);
    }
    // Over the account sheet, in the window's sheets where it has them.
    QDialog* dialog = SheetOverlay::present(editor, this, QStringLiteral("editTargetsDialog"));
    *sheet = dialog;
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeEditTargets(); });
    m_targetsEditor = dialog;
}

void AccountSheet::push(QWidget* screen) {
    if (pushedScreenBusy())
        return;
    if (QWidget* dialog = SheetOverlay::sheetOf(this); dialog != this)
        dialog->installEventFilter(this); // installing it again keeps one
    while (m_stack->count() > 1)
        popScreen();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    m_backBar->show();
}

QWidget* AccountSheet::pushedScreen() const {
    return m_stack->currentIndex() > 0 ? m_stack->currentWidget() : nullptr;
}

bool AccountSheet::pushedScreenBusy() const {
    const auto* editor = qobject_cast<const CheckupFieldConfigView*>(pushedScreen());
    return editor && editor->busy();
}

void AccountSheet::popScreen() {
    QWidget* screen = pushedScreen();
    if (!screen || pushedScreenBusy())
        return;
    m_stack->removeWidget(screen);
    screen->deleteLater();
    m_stack->setCurrentIndex(0);
    m_backBar->setVisible(m_stack->count() > 1);
}
