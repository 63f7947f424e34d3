/*
 * Lays out the profile editing screen as one scrolling column and keeps it in step with its model.
 * The constructor builds the name row, the e-mail row, the spinner block and the error block, then
 * calls sync(), which the model's changed signal also runs. sync() reads the e-mail, the current
 * block and the load error afresh, toggles visibility, and builds the profile's own rows when the
 * model first reports them. Showing the view calls the model's shown(), and "Try again" calls its
 * retry().
 */
#include "profile/views/EditProfileView.h"

#include "profile/views/BirthdateRow.h"
#include "profile/views/EmailRow.h"
#include "profile/views/GenderRow.h"
#include "profile/views/NameRow.h"
#include "profile/views/PreferredFoodsEditor.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A one-point rule in the line colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseLine));
    }
};

} // namespace

EditProfileView::EditProfileView(std::unique_ptr<EditProfileModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("EditProfileView"));
    setWindowTitle(tr("Edit profile"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* title = new PulseLabel(tr("Edit profile"), this);
    title->setObjectName(QStringLiteral("EditProfileTitle"));
    title->setFont(PulseFont::heavy17());
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 8, 0, 8);
    outer->addWidget(title);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the rows reflow when the window narrows instead
    // of scrolling sideways, for which the bar is switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    m_name = new NameRow(m_model->name(), content);
    m_column->addWidget(m_name);
    m_column->addWidget(divider());
    m_email = new EmailRow(content);
    m_column->addWidget(m_email);
    // Kept as a member, unlike the divider above, because sync() hides it together with the e-mail
    // row.
    m_emailDivider = divider();
    m_column->addWidget(m_emailDivider);

    // The spinner block and the error block both sit in the column from the start; sync() switches
    // them by visibility, and a hidden widget takes no space in the layout.
    m_loading = new QWidget(content);
    auto* loadingLine = new QVBoxLayout(m_loading);
    loadingLine->setContentsMargins(0, 20, 0, 20);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 1.0, m_loading);
    loadingLine->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_column->addWidget(m_loading);

    m_error = new QWidget(content);
    auto* errorColumn = new QVBoxLayout(m_error);
    errorColumn->setContentsMargins(16, 20, 16, 20);
    errorColumn->setSpacing(12);
    m_errorText = new PulseLabel(QString(), m_error);
    m_errorText->setObjectName(QStringLiteral("ProfileLoadError"));
    m_errorText->setFont(PulseFont::regular14());
    m_errorText->setColor(PulseColor::PulseInkSoft);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    m_tryAgain = new QPushButton(tr("Try again"), m_error);
    m_tryAgain->setObjectName(QStringLiteral("ProfileTryAgain"));
    m_tryAgain->setFlat(true);
    m_tryAgain->setAutoDefault(false);
    m_tryAgain->setCursor(Qt::PointingHandCursor);
    m_tryAgain->setFont(PulseFont::heavy14());
    errorColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    m_column->addWidget(m_error);
    // Takes up the spare height, so short content stays at the top.
    m_column->addStretch(1);

    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_model->retry(); });
    connect(m_model.get(), &EditProfileModel::changed, this, &EditProfileView::sync);
    // Uses the scrolled content and m_tryAgain, so it can run only once these exist. It is
    // registered for later scheme changes and then run by hand for the first colours.
    const auto colours = [this] {
        // The sheet colour behind the scrolling column too.
        for (QWidget* ground :
             {static_cast<QWidget*>(m_scroll), m_scroll->viewport(), m_scroll->widget()}) {
            QPalette sheet = ground->palette();
            sheet.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseSheet));
            sheet.setColor(QPalette::Base, PulsePalette::color(PulseColor::PulseSheet));
            ground->setPalette(sheet);
            ground->setAutoFillBackground(true);
        }
        m_tryAgain->setStyleSheet(
            QStringLiteral("QPushButton { border: none; color: %1; background: transparent; }")
                .arg(PulsePalette::color(PulseColor::PulseBlue).name()));
        update();
    };
    Appearance::current().followColorScheme(this, colours);
    colours();
    sync();
}

EditProfileView::~EditProfileView() = default;

// Parents the rule to the scrolled content, so it works only after m_scroll has been given its
// widget. The caller places it in a layout.
QWidget* EditProfileView::divider() {
    return new Divider(m_scroll->widget());
}

// Qt sends a show event each time the view appears, so shown() can reach the model more than once
// in the view's life.
void EditProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->shown();
}

void EditProfileView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

void EditProfileView::sync() {
    // No e-mail hides the row and its divider together; otherwise two rules would meet under the
    // name.
    const std::optional<QString> email = m_model->email();
    m_email->setEmail(email.value_or(QString()));
    m_email->setVisible(email.has_value());
    m_emailDivider->setVisible(email.has_value());

    const EditProfileModel::Block block = m_model->block();
    // Built at most once: m_rows stays null until the model first reports the rows block, and
    // nothing here hides it afterwards, so a later loading or error block appears below the rows.
    if (block == EditProfileModel::Block::rows && !m_rows) {
        // The rows come once and stay: a reload never replaces them.
        m_rows = new QWidget(m_scroll->widget());
        auto* rows = new QVBoxLayout(m_rows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        m_gender = new GenderRow(m_model->makeGenderRow(), m_rows);
        rows->addWidget(m_gender);
        rows->addWidget(new Divider(m_rows));
        m_birthdate = new BirthdateRow(m_model->makeBirthdateRow(), m_rows);
        rows->addWidget(m_birthdate);
        rows->addWidget(new Divider(m_rows));
        m_foods = new PreferredFoodsEditor(m_model->makePreferredFoods(), m_rows);
        rows->addWidget(m_foods);
        // Goes in directly before the spinner block: name, divider, e-mail and divider hold places
        // 0 to 3, so the rows take 4 and the spinner block moves to 5.
        m_column->insertWidget(m_column->indexOf(m_loading), m_rows);
        m_rows->show(); // now, so that the rows seed as they appear
    }
    m_loading->setVisible(block == EditProfileModel::Block::loading);
    m_error->setVisible(block == EditProfileModel::Block::error);
    m_errorText->setText(m_model->loadError());
}
