#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class AppServices;
class ContentModel;
class ContentView;
class DialogLook;
class QAction;
class StartupTasks;
class ThemePalettes;

// The app's one window: the root view, the app menu with "Check for
// Updates…" right after About, the theme, the scene phase, incoming links
// and the start-up tasks. Everything it shows is built from `services`.
class KolvaneWindow : public QMainWindow {
    Q_OBJECT

public:
    // The user-defaults key of the window's last size and place.
    static constexpr const char* geometryKey = "windowGeometry";

    explicit KolvaneWindow(AppServices& services, QWidget* parent = nullptr);
    ~KolvaneWindow() override;

    ContentModel& contentModel() const { return *m_model; }
    ContentView* contentView() const { return m_content; }
    StartupTasks& startupTasks() const { return *m_startup; }
    QAction* aboutAction() const { return m_about; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }

    // Links handed to the app: from its own command line or another launch.
    void openArguments(const QStringList& arguments);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void saveWindowGeometry();
    void updateScenePhase();
    void checkForUpdates();
    void showAbout();

    AppServices& m_services;
    std::unique_ptr<ContentModel> m_model;
    std::unique_ptr<ThemePalettes> m_theme;
    std::unique_ptr<DialogLook> m_dialogLook;
    std::unique_ptr<StartupTasks> m_startup;
    ContentView* m_content = nullptr;
    QAction* m_about = nullptr;
    QAction* m_checkForUpdates = nullptr;
    bool m_started = false;
    // The start-up work that waits for the window's first frame.
    bool m_awaitingFirstFrame = false;
};
