#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class AppStore;
class ChatShellModel;
class QDialog;
class QWidget;
class ShellScreens;
struct ShellContext;

// The day sheets of the chat shell, each bound both ways to its flag in the
// app state: the flag turning true presents the sheet (a window-modal
// dialog), and any dismissal writes false back. The sheet's view comes from
// the shell's screens and is built afresh each time it opens.
class ShellSheets : public QObject {
    Q_OBJECT

public:
    struct Sheet {
        QString viewName;
        QWidget* (ShellScreens::*make)(const ShellContext&, QWidget*) const;
        bool (ShellScreens::*has)() const;
        bool (AppStore::*isOpen)() const;
        void (AppStore::*setOpen)(bool);
        void (AppStore::*openChanged)();
    };
    // In presentation order: the account sheet, the estimate flow, weight,
    // training, targets, checkup, my day, day setup.
    static const QList<Sheet>& sheets();

    ShellSheets(ChatShellModel& model, const ShellScreens& screens, QWidget* host);
    ~ShellSheets() override;

    // Presents every sheet whose flag is set (the shell has just shown).
    void syncAll();

    // The shown dialog of a view, or nullptr.
    QDialog* dialog(const QString& viewName) const;

private:
    void sync(const Sheet& sheet);
    void dismissed(const Sheet& sheet);

    ChatShellModel& m_model;
    const ShellScreens& m_screens;
    QWidget* m_host;
    QHash<QString, QPointer<QDialog>> m_dialogs;
};
