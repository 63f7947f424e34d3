#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class AppServices;
class ContentModel;
class ContentView;
class QAction;
class StartupTasks;
class ThemePalettes;
class UserDefaults;
class Appearance;
class WindowHost;

// The app's one window: the root view, the app menu with "Check for
// Updates…" right after About, the theme, the scene phase, incoming links
// and the start-up tasks. Everything it shows is built from `services`.
//
// A window can also start with the splash alone, from the user defaults and
// the appearance that the services will share, and be given the services
// once that first frame is on screen: the splash then covers building them
// and reading the stored session, not only the read.
class KolvaneWindow : public QMainWindow {
    Q_OBJECT

public:
    // The user-defaults key of the window's last size and place.
    static constexpr const char* geometryKey = "windowGeometry";

    explicit KolvaneWindow(AppServices& services, QWidget* parent = nullptr);
    // The splash alone, at the stored size and place and in the stored
    // theme; `defaults` and `appearance` are those the services will use.
    KolvaneWindow(UserDefaults& defaults, Appearance& appearance, QWidget* parent = nullptr);
    ~KolvaneWindow() override;

    // Builds the root view and the start-up work from `services` (whose
    // defaults and appearance are the window's). A window already on screen
    // reads the stored session at once, under the splash it shows.
    void attach(AppServices& services);
    bool isAttached() const { return m_services != nullptr; }

    ContentModel& contentModel() const { return *m_model; }
    ContentView* contentView() const { return m_content; }
    QAction* aboutAction() const { return m_about; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    // The message sheet shown last, while it shows (what a check for updates
    // found, or the about text).
    QDialog* messageSheet() const { return m_messageSheet; }

    // Links handed to the app: from its own command line or another launch.
    void openArguments(const QStringList& arguments);

signals:
    // Once, right after the window's first frame has been painted.
    void firstFramePainted();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void saveWindowGeometry();
    // Reads the stored session and starts what must be done by the first
    // frame; the rest waits for the first screen after the splash.
    void startUp();
    void runAfterFirstScreen();
    void updateScenePhase();
    void checkForUpdates();
    void showAbout();
    // A short message as a sheet inside the window, through the shell's
    // presenter where the shell shows, else over what the window shows.
    QDialog* presentMessage(const QString& title, const QString& text);
    // The menu bar in the scheme the app shows.
    void applyMenuBarScheme();
    // What the window offers the layers of the areas' window parts: a sheet
    // that opens by itself goes to the shell's presenter where the shell
    // shows, else over the content; and the window is busy while a
    // recording, a sheet, a notice or a click is under way.
    static QDialog* presentLayerSheet(QWidget* parent, QWidget* sheet, const QString& name,
                                      QSize size);
    static bool windowBusy(AppServices& services, QWidget* parent);

    AppServices* m_services = nullptr;
    UserDefaults& m_defaults;
    std::unique_ptr<ContentModel> m_model;
    std::unique_ptr<ThemePalettes> m_theme;
    std::unique_ptr<StartupTasks> m_startup;
    ContentView* m_content = nullptr;
    WindowHost* m_windowHost = nullptr;
    // The splash shown before the root view is built.
    QWidget* m_earlySplash = nullptr;
    // Links handed over before the root view was built.
    QStringList m_pendingArguments;
    QAction* m_about = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QPointer<QDialog> m_messageSheet;
    bool m_started = false;
    bool m_firstFramePainted = false;
    // The start-up work that waits for the first screen after the splash.
    bool m_afterFirstScreenRun = false;
};
