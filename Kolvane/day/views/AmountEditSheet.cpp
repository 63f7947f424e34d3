#include "day/views/AmountEditSheet.h"

#include "day/views/DayPainting.h"
#include "net/APIError.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

AmountEditSheet::AmountEditSheet(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("AmountEditSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(DayPainting::label(m_fields.context.foodName,
                                         PulseFont::makeSystem(17, PulseFont::heavy),
                                         PulseColor::PulseInk, this));
    m_grams = new QSpinBox(this);
    m_grams->setRange(1, 2000);
    m_grams->setSuffix(QStringLiteral(" g"));
    m_grams->setValue(int(qBound(qint64(1), m_fields.context.amountG, qint64(2000))));
    m_grams->setAccessibleName(tr("Grams"));
    layout->addWidget(m_grams);
    m_error = DayPainting::label({}, PulseFont::makeSystem(14, QFont::Normal), PulseColor::PulseBad,
                                 this, true);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    auto* wrong = new QPushButton(tr("Wrong food"), this);
    connect(wrong, &QPushButton::clicked, this, [this] {
        if (m_fields.onWrongFood)
            m_fields.onWrongFood();
    });
    buttons->addWidget(wrong);
    if (m_fields.onRemove) {
        m_remove = new QPushButton(tr("Remove"), this);
        connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
        buttons->addWidget(m_remove);
    }
    buttons->addStretch(1);
    m_save = new QPushButton(tr("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

QString AmountEditSheet::errorText() const {
    return m_error->isVisible() ? m_error->text() : QString();
}

void AmountEditSheet::setBusy(bool busy) {
    m_busy = busy;
    m_save->setEnabled(!busy);
    if (m_remove)
        m_remove->setEnabled(!busy);
}

QCoro::Task<> AmountEditSheet::save() {
    if (m_busy || !m_fields.onSave)
        co_return;
    setBusy(true);
    m_error->hide();
    const QPointer<AmountEditSheet> self(this);
    const auto onSave = m_fields.onSave;
    const qint64 grams = m_grams->value();
    std::optional<qint64> updated;
    QString failure;
    try {
        updated = co_await onSave(grams);
    } catch (const APIError& error) {
        failure = error.errorDescription();
    } catch (const std::exception&) {
        failure = tr("Could not save. Try again.");
    }
    if (!self)
        co_return;
    self->setBusy(false);
    if (updated && *updated > 0) {
        if (self->m_fields.onClose)
            self->m_fields.onClose();
        co_return;
    }
    self->m_error->setText(updated ? tr("This entry is no longer on your day.") : failure);
    self->m_error->show();
}

QCoro::Task<> AmountEditSheet::remove() {
    if (m_busy || !m_fields.onRemove)
        co_return;
    setBusy(true);
    m_error->hide();
    const QPointer<AmountEditSheet> self(this);
    const auto onRemove = m_fields.onRemove;
    QString failure;
    bool removed = false;
    try {
        co_await onRemove();
        removed = true;
    } catch (const APIError& error) {
        failure = error.errorDescription();
    } catch (const std::exception&) {
        failure = tr("Could not remove. Try again.");
    }
    if (!self)
        co_return;
    self->setBusy(false);
    if (removed) {
        if (self->m_fields.onClose)
            self->m_fields.onClose();
        co_return;
    }
    self->m_error->setText(failure);
    self->m_error->show();
}
