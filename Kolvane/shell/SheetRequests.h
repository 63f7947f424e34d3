#pragma once

#include "shell/ShellSheet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <optional>

// What holds the sheets' open flags and the checkup form's context: the app
// state, which the shell's presenter watches to open and close every sheet.
class SheetFlags {
public:
    virtual bool isSheetOpen(ShellSheet sheet) const = 0;
    virtual void setSheetOpen(ShellSheet sheet, bool open) = 0;
    // The slot and day the checkup form opens for; none and empty once it
    // is gone.
    virtual void setCheckupContext(const std::optional<QString>& slotKey,
                                   const std::optional<QString>& slotName, const QString& date) = 0;

protected:
    ~SheetFlags() = default;
};

// How a screen asks for a sheet: it writes the sheet's flag (and the checkup
// form's slot and day) for the shell's presenter, which opens and closes the
// sheet from it. Screens never set the flags themselves. A cheap value over
// the flags; it does nothing once they are gone, or when it was made over
// none. GUI thread only.
class SheetRequests {
public:
    SheetRequests() = default;
    template <typename State>
    requires std::derived_from<State, QObject> && std::derived_from<State, SheetFlags>
    explicit SheetRequests(State* state)
        : m_owner(state)
        , m_flags(state) {}
    template <typename State>
    explicit SheetRequests(const QPointer<State>& state)
        : SheetRequests(state.data()) {}

    void open(ShellSheet sheet) const;
    void close(ShellSheet sheet) const;
    // The form reads its slot and day when it opens: they are set first.
    void openCheckupForm(const std::optional<QString>& slotKey,
                         const std::optional<QString>& slotName, const QString& date) const;
    // Closes `from` and opens `to` in its place.
    void replace(ShellSheet from, ShellSheet to) const;
    // The checkup form is gone: its slot and day go with it.
    void clearCheckupContext() const;

private:
    SheetFlags* flags() const { return m_owner ? m_flags : nullptr; }

    QPointer<QObject> m_owner;
    SheetFlags* m_flags = nullptr;
};
