#pragma once

#include "ui/ModalBarSlot.h"
#include "ui/PulsePalette.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PulseLabel;
class QDialog;
class QStackedWidget;

// How a sheet's title shows: in the bar, or large under it.
enum class TitleDisplayMode {
    automatic, // large
    inlineTitle,
    large
};

// The heights at which a sheet may rest.
enum class PresentationDetent {
    medium,
    large
};

enum class Visibility {
    automatic,
    visible,
    hidden
};

// The frame of a modal sheet: its top bar (title, leading and trailing items,
// no bar background), the body, a footer pinned to the bottom edge, and the
// sheet background. When it brings its own navigation stack it also decides
// how it is presented (background, detents, drag indicator); otherwise those
// stay the presenter's, and the scaffold is one page of someone else's stack.
class ModalScaffold : public QWidget {
    Q_OBJECT

public:
    struct Config {
        QString title;
        TitleDisplayMode titleDisplayMode = TitleDisplayMode::automatic;
        ModalBarSlot leading;
        ModalBarSlot trailing;
        QList<PresentationDetent> detents = {PresentationDetent::large};
        Visibility dragIndicator = Visibility::automatic;
        bool wrapsNavigationStack = true;
    };

    // What presenting the scaffold as a sheet applies; only a scaffold with its
    // own navigation stack has one.
    struct Presentation {
        ThemedColor background;
        QList<PresentationDetent> detents;
        bool showsDragIndicator;
    };

    static std::optional<Presentation> presentation(const Config& config);
    // The height of a sheet resting at `detent` in a window `availableHeight` high.
    static int detentHeight(PresentationDetent detent, int availableHeight);

    // Takes `content` and `footer` (either may be null) over.
    ModalScaffold(Config config, QWidget* content, QWidget* footer = nullptr,
                  QWidget* parent = nullptr);

    const Config& config() const { return m_config; }
    QWidget* content() const { return m_content; }
    QWidget* footer() const { return m_footer; }
    QWidget* leadingItem() const { return m_leadingItem; }
    QWidget* trailingItem() const { return m_trailingItem; }
    PulseLabel* titleLabel() const { return m_titleLabel; }
    // The scaffold's own navigation stack (its first page is the sheet), or
    // nullptr when it does not bring one.
    QStackedWidget* navigationStack() const { return m_stack; }

    // Shows the scaffold as a window-modal sheet over `presenter`'s window and
    // returns the dialog (deleted when closed). A scaffold with its own stack
    // sizes the sheet to its smallest detent and draws its drag indicator.
    QDialog* presentAsSheet(QWidget* presenter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildPage();

    Config m_config;
    QWidget* m_content;
    QWidget* m_footer;
    QWidget* m_leadingItem = nullptr;
    QWidget* m_trailingItem = nullptr;
    PulseLabel* m_titleLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
};
