#pragma once

#include "shell/ShellSheet.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class ChatShellModel;
class QDialog;
class QWidget;
class SheetPanel;
class ShellScreens;
struct ShellHostContext;

// The shell's one presenter of its sheets, each bound both ways to its flag
// in the app state: the flag turning true presents the sheet, and any
// dismissal (its close control, Escape, a view's closeRequested() or
// dismissRequested()) writes false back. On the desktop a sheet is a panel
// inside the window over a scrim that dims the rest, sized to its content
// within the window and scrolling inside it when the window is small; a
// sheet opened while another shows stacks over it and covers it. The sheet's view
// comes from the shell's screens and is built afresh each time it opens.
// A flag set while the sheet cannot show (the app has no such screen, or the
// shell is not on screen) is cleared at once, never left standing.
class ShellSheets : public QObject {
    Q_OBJECT

public:
    // Every sheet of `shellSheets()`, in its order.
    ShellSheets(ChatShellModel& model, const ShellScreens& screens, QWidget* host);
    ~ShellSheets() override;

    // Settles every flag against what shows (the shell has just shown).
    void syncAll();

    // The panel the sheet shows in, or nullptr.
    QDialog* dialog(ShellSheet sheet) const;

    // Presents a sheet the flags do not name (one that opens by itself, as
    // a scale's weigh-in does) the same way: a panel over the shell's scrim,
    // stacked over any sheet that shows. It is deleted when it closes.
    QDialog* present(QWidget* view, const QString& objectName, QSize preferred = {});

private:
    void sync(ShellSheet sheet);
    void dismissed(ShellSheet sheet);

    ChatShellModel& m_model;
    const ShellScreens& m_screens;
    QWidget* m_host;
    QMap<ShellSheet, QPointer<QDialog>> m_dialogs;
};
