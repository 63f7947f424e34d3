#include "day/views/CheckupFormSheet.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<> runSkip(std::function<QCoro::Task<>()> onSkip, std::shared_ptr<bool> busy,
                      QPointer<CheckupFormSheet> page, std::function<void()> done) {
    *busy = true;
    if (page)
        done();
    try {
        QCoro::Task<> skipping = onSkip();
        co_await skipping;
    } catch (const std::exception&) {
    }
    *busy = false;
    if (page)
        done();
}

} // namespace

CheckupFormSheet::CheckupFormSheet(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CheckupFormSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    const QString name = m_fields.slotName.value_or(tr("Checkup"));
    auto* title = DayPainting::label(name, PulseFont::bold22(), PulseColor::PulseInk, this, true);
    title->setObjectName(QStringLiteral("CheckupFormTitle"));
    layout->addWidget(title);
    layout->addStretch(1);
    if (m_fields.catchUp) {
        auto* skip = new QPushButton(tr("Skip today"), this);
        skip->setObjectName(QStringLiteral("CheckupSkipToday"));
        skip->setMinimumHeight(46);
        skip->setAccessibleName(tr("Skip today"));
        ButtonSpinner::attach(skip, PulseColor::PulseInkSoft);
        const auto restyle = [skip] {
            DayPainting::styleButton(skip, PulseColor::PulseInk, ThemedColor::clear(),
                                     PulseColor::PulseLine, 14);
        };
        restyle();
        Appearance::current().followColorScheme(skip, restyle);
        connect(skip, &QPushButton::clicked, this, &CheckupFormSheet::skip);
        layout->addWidget(skip);
        m_skip = skip;
    }
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CheckupClose"));
    close->setMinimumHeight(44);
    const auto restyle = [close] {
        DayPainting::styleButton(close, PulseColor::PulseInkSoft, ThemedColor::clear(),
                                 ThemedColor::clear(), 0);
    };
    restyle();
    Appearance::current().followColorScheme(close, restyle);
    connect(close, &QPushButton::clicked, this, &CheckupFormSheet::closeForm);
    layout->addWidget(close);
    m_close = close;
    Appearance::current().followColorScheme(this);
}

CheckupFormSheet::~CheckupFormSheet() = default;

void CheckupFormSheet::closeForm() {
    if (m_fields.catchUp) {
        const auto onClose = m_fields.catchUp->onClose;
        if (onClose)
            onClose();
        return;
    }
    if (QWidget* top = window(); top != this)
        top->close();
}

void CheckupFormSheet::skip() {
    // Taps are ignored while the skip runs.
    if (*m_busy || !m_fields.catchUp || !m_fields.catchUp->onSkip)
        return;
    const QPointer<CheckupFormSheet> self(this);
    runSkip(m_fields.catchUp->onSkip, m_busy, self, [self] {
        if (self)
            self->apply();
    });
}

void CheckupFormSheet::apply() {
    if (m_skip) {
        m_skip->setEnabled(!*m_busy);
        ButtonSpinner::setBusy(m_skip, *m_busy, tr("Skip today"));
    }
}
