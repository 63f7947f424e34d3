/*
 * Builds a button that pops up a menu of languages and shows the current choice, a busy spinner
 * and an error line from the fields of AccountSheetModel. A chosen entry goes to the model by its
 * code, and refresh() later brings the name, tick and busy state back to the widgets.
 */
#include "app/views/AccountLanguageSection.h"

#include "app/views/AccountSheetPieces.h"
#include "ui/ActivitySpinner.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

using namespace AccountSheetPieces;

AccountLanguageSection::AccountLanguageSection(AccountSheetModel& model, QWidget* parent)
    : QWidget(parent) {
    auto* column = columnFrame(this);
    column->addWidget(eyebrow(tr("LANGUAGE")));
    auto* menuButton = new RowButton;
    auto* menuRow = new QHBoxLayout(menuButton);
    menuRow->setContentsMargins(0, 8, 0, 8);
    m_current = clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk));
    m_current->setObjectName(QStringLiteral("currentLanguage"));
    menuRow->addWidget(m_current);
    menuRow->addStretch();
    auto* spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6);
    spinner->setObjectName(QStringLiteral("languageSpinner"));
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    menuRow->addWidget(spinner);
    m_spinner = spinner;
    auto* chevron = new SymbolView(QStringLiteral("chevron.down"), 12, PulseColor::PulseInkMute);
    chevron->setObjectName(QStringLiteral("languageChevron"));
    menuRow->addWidget(chevron);
    m_chevron = chevron;
    m_menu = new QMenu(this);
    AccountSheetModel* languages = &model;
    // The entries are read once, here; refresh() only moves the tick among them. The code is
    // stored in each action so that refresh() can compare it with the preferred one.
    for (const AccountSheetModel::LanguageItem& item : model.fields().languages) {
        QAction* action = m_menu->addAction(item.name);
        action->setData(item.code);
        action->setCheckable(true);
        connect(action, &QAction::triggered, languages,
                [languages, code = item.code] { languages->chooseLanguage(code); });
    }
    // popup() returns at once, unlike exec(). The point (0, height) places the menu's corner at
    // the button's lower left.
    connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton] {
        m_menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    menuButton->setAccessibleName(tr("Reply language"));
    m_button = menuButton;
    column->addWidget(menuButton);
    m_error = clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad));
    m_error->setWordWrap(true);
    column->addWidget(m_error);
}

void AccountLanguageSection::refresh(const AccountSheetModel::Fields& fields) {
    m_current->setText(fields.currentLanguageName);
    m_spinner->setVisible(fields.languageBusy);
    // The chevron and the spinner share the end of the row, so only one of them shows at a time.
    m_chevron->setVisible(!fields.languageBusy);
    m_button->setEnabled(!fields.languageBusy);
    // Qt toggles a checkable action when it is clicked, whether or not the choice is accepted.
    // Setting each tick from the preferred code leaves only the matching entry ticked.
    for (QAction* action : m_menu->actions())
        action->setChecked(action->data().toString() == fields.preferredLanguageCode);
    m_error->setVisible(fields.languageErrorText.has_value());
    m_error->setText(fields.languageErrorText.value_or(QString()));
}
