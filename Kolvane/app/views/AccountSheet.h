#pragma once

#include "app/AccountSheetModel.h"
#include "shell/ShellSheet.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AccountAdvancedSection;
class AccountLanguageSection;
class AccountTargetsSection;
class QAbstractButton;
class QDialog;
class QLabel;
class QMenu;
class MessageSheet;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PulseLabel;

// The account and settings sheet: the profile, shortcuts out of the sheet,
// the daily targets, weight, scales, reply language, remembered preferences,
// reminders, the coach spreadsheet, account deletion and sign-out, in one
// scrolling column under a close button. It lays out and forwards input; its
// model holds the state and runs the actions. The shell presents it in a
// window-modal dialog and builds a fresh one each time.
//
// Screens and sections of other subsystems come through `Hosted`: a factory
// per screen that the sheet pushes on its own stack (or, for the targets
// editor, presents over itself), and per section that it places in its
// column. Until a subsystem provides its own, a small placeholder named after
// the view stands in.
class AccountSheet : public QWidget {
    Q_OBJECT

public:
    // The sheet it is (its name is the sheet's, and so is its object name).
    static constexpr ShellSheet shellSheet = ShellSheet::account;

    struct Hosted {
        // Pushed on the sheet's stack.
        std::function<QWidget*()> editProfile;   // EditProfileView
        std::function<QWidget*()> weightTrend;   // the weight trend screen
        std::function<QWidget*()> memories;      // MemoriesView
        std::function<QWidget*()> checkupFields; // CheckupFieldConfigView
        // Presented over the sheet: the day it edits, what runs after a save
        // and how it closes itself.
        std::function<QWidget*(const QString& date, std::function<void()> onSaved,
                               std::function<void()> onClose)>
            editTargets; // EditTargetsSheet
        // Placed in the column.
        // WeightTrendRow, given the action that pushes the weight trend.
        std::function<QWidget*(std::function<void()> openTrend)> weightTrendRow;
        // AppleHealthSyncSection: set only where the health store exists.
        std::function<QWidget*()> appleHealthSync;
        std::function<QWidget*()> scales;    // ScalesSection
        std::function<QWidget*()> reminders; // RemindersSection
        // MentorSheetSection, given the action that opens its spreadsheet.
        std::function<QWidget*(std::function<void(const QUrl&)> onOpenSheet)> mentorSheet;
    };

    // Spacing and padding of the column's frames.
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;
    static constexpr int closeButtonDiameter = 32;

    AccountSheet(AccountSheetModel::Collaborators collaborators,
                 std::optional<AccountSheetModel::AppHooks> app, Hosted hosted = {},
                 QWidget* parent = nullptr);
    ~AccountSheet() override;

    AccountSheetModel& model() { return *m_model; }

    // For tests and the shell: what is on screen.
    QAbstractButton* closeButton() const { return m_closeButton; }
    QAbstractButton* editProfileButton() const { return m_editProfile; }
    QAbstractButton* targetsButton() const;
    QAbstractButton* languageButton() const;
    QMenu* languageMenu() const;
    QAbstractButton* advancedButton() const;
    QAbstractButton* deleteButton() const;
    QAbstractButton* shortcut(const QString& title) const;
    // The deletion alert while it is shown.
    MessageSheet* deleteAlert() const;
    // The targets editor's dialog while it is shown.
    QDialog* targetsEditor() const;
    // The pushed screen, or nullptr on the sheet's own page.
    QWidget* pushedScreen() const;
    // Back to the sheet's own page; refused while the pushed screen saves.
    void popScreen();
    // The pushed screen is saving: the sheet's dialog does not close.
    bool pushedScreenBusy() const;

signals:
    // The close button, or an action that leaves the sheet (sign-out, a
    // hand-off to another screen).
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void push(QWidget* screen);
    void presentDeleteAlert(bool shown);
    void presentTargetsEditor(bool shown);
    QWidget* hosted(const std::function<QWidget*()>& factory, const QString& viewName);
    void addDivider(QVBoxLayout* column, QWidget* entry);

    Hosted m_hosted;
    AccountSheetModel* m_model;

    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QWidget* m_backBar = nullptr;

    QLabel* m_avatar = nullptr;
    PulseLabel* m_name = nullptr;
    PulseLabel* m_email = nullptr;
    QAbstractButton* m_editProfile = nullptr;
    QList<QPair<QWidget*, QAbstractButton*>> m_shortcuts; // divider, row
    QAbstractButton* m_foodEstimate = nullptr;
    QAbstractButton* m_checkupFields = nullptr;
    QAbstractButton* m_myDay = nullptr;
    AccountTargetsSection* m_targets = nullptr;
    AccountLanguageSection* m_language = nullptr;
    AccountAdvancedSection* m_advanced = nullptr;
    QPointer<MessageSheet> m_deleteAlert;
    QPointer<QDialog> m_deleteAlertSheet;
    QPointer<QDialog> m_targetsEditor;
};
