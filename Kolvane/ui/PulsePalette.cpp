/*
 * Turns a shared colour and a colour scheme into a QColor. One table leads from the colour to an
 * asset name, and the catalogue from that name to a light and a dark value; both values are joined
 * per colour on first use and kept. ThemedColor holds either a shared colour or a fixed one, plus
 * an opacity, and is resolved only when a caller needs the actual colour, so one object can serve
 * both schemes.
 */
#include "ui/PulsePalette.h"

#include <QHash>

#include <cmath>

namespace {

// Name and asset are separate because two colours may read one asset: PulseProtein reads
// PulseBlue, so 25 colours need 24 assets. Changing the PulseBlue asset therefore changes both.
struct SharedColor {
    PulseColor color;
    const char* name;
    const char* asset;
};

// The shared colours in table order, with the asset each one reads.
constexpr SharedColor kSharedColors[] = {
    {PulseColor::PulseBg, "PulseBg", "PulseBg"},
    {PulseColor::PulseSurface, "PulseSurface", "PulseSurface"},
    {PulseColor::PulseSurface2, "PulseSurface2", "PulseSurface2"},
    {PulseColor::PulseSurface3, "PulseSurface3", "PulseSurface3"},
    {PulseColor::PulseLine, "PulseLine", "PulseLine"},
    {PulseColor::PulseLineSoft, "PulseLineSoft", "PulseLineSoft"},
    {PulseColor::PulseUserBubble, "PulseUserBubble", "PulseUserBubble"},
    {PulseColor::PulseGlassTint, "PulseGlassTint", "PulseGlassTint"},
    {PulseColor::PulseGlassBorder, "PulseGlassBorder", "PulseGlassBorder"},
    {PulseColor::PulseSheet, "PulseSheet", "PulseSheet"},
    {PulseColor::PulseInk, "PulseInk", "PulseInk"},
    {PulseColor::PulseInkSoft, "PulseInkSoft", "PulseInkSoft"},
    {PulseColor::PulseInkMute, "PulseInkMute", "PulseInkMute"},
    {PulseColor::PulseInkQuiet, "PulseInkQuiet", "PulseInkQuiet"},
    {PulseColor::PulseBlue, "PulseBlue", "PulseBlue"},
    {PulseColor::PulseBlueSoft, "PulseBlueSoft", "PulseBlueSoft"},
    {PulseColor::PulseBlueDeep, "PulseBlueDeep", "PulseBlueDeep"},
    {PulseColor::PulseBlueBg, "PulseBlueBg", "PulseBlueBg"},
    {PulseColor::PulseProtein, "PulseProtein", "PulseBlue"},
    {PulseColor::PulseFat, "PulseFat", "PulseFat"},
    {PulseColor::PulseCarb, "PulseCarb", "PulseCarb"},
    {PulseColor::PulseGood, "PulseGood", "PulseGood"},
    {PulseColor::PulseWarn, "PulseWarn", "PulseWarn"},
    {PulseColor::PulseBad, "PulseBad", "PulseBad"},
    {PulseColor::PulseTorso, "PulseTorso", "PulseTorso"},
};

// The enum value is the row number, so the table must list the colours in the order of the enum,
// starting at 0. A colour inserted in one but not the other shifts the entries after it.
const SharedColor& entry(PulseColor color) {
    return kSharedColors[static_cast<int>(color)];
}

// Channels run from 0 to 255 and are scaled to 0 to 1, while alpha is already given from 0 to 1.
QColor rgba(int r, int g, int b, qreal a = 1.0) {
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, float(a));
}

// The asset catalogue: 24 colour assets, each with its light and dark value.
// Surfaces step up from the background; the inks step down in contrast; the
// glass tint is translucent so that whatever lies behind a control shows through.
const QHash<QString, ColorAsset>& catalogue() {
    // The keys must match the asset column of the table above exactly, since the two are joined by
    // string.
    static const QHash<QString, ColorAsset> assets = {
        {QStringLiteral("PulseBg"), {rgba(245, 246, 248), rgba(14, 16, 21)}},
        {QStringLiteral("PulseSurface"), {rgba(255, 255, 255), rgba(23, 26, 33)}},
        {QStringLiteral("PulseSurface2"), {rgba(231, 234, 240), rgba(33, 37, 46)}},
        {QStringLiteral("PulseSurface3"), {rgba(226, 229, 235), rgba(43, 48, 59)}},
        {QStringLiteral("PulseLine"), {rgba(218, 222, 229), rgba(46, 51, 62)}},
        {QStringLiteral("PulseLineSoft"), {rgba(233, 236, 241), rgba(34, 38, 47)}},
        {QStringLiteral("PulseUserBubble"), {rgba(228, 236, 255), rgba(30, 44, 78)}},
        {QStringLiteral("PulseGlassTint"), {rgba(255, 255, 255, 0.66), rgba(44, 49, 61, 0.62)}},
        {QStringLiteral("PulseGlassBorder"), {rgba(16, 24, 40, 0.10), rgba(255, 255, 255, 0.14)}},
        {QStringLiteral("PulseSheet"), {rgba(250, 251, 253), rgba(20, 23, 29)}},
        {QStringLiteral("PulseInk"), {rgba(17, 20, 27), rgba(242, 244, 248)}},
        {QStringLiteral("PulseInkSoft"), {rgba(72, 79, 94), rgba(186, 192, 204)}},
        {QStringLiteral("PulseInkMute"), {rgba(122, 130, 147), rgba(135, 143, 160)}},
        {QStringLiteral("PulseInkQuiet"), {rgba(166, 173, 186), rgba(94, 101, 116)}},
        {QStringLiteral("PulseBlue"), {rgba(47, 107, 255), rgba(82, 134, 255)}},
        {QStringLiteral("PulseBlueSoft"), {rgba(127, 164, 255), rgba(134, 169, 255)}},
        {QStringLiteral("PulseBlueDeep"), {rgba(30, 78, 209), rgba(47, 98, 230)}},
        {QStringLiteral("PulseBlueBg"), {rgba(232, 239, 255), rgba(22, 35, 63)}},
        {QStringLiteral("PulseFat"), {rgba(240, 165, 50), rgba(245, 180, 84)}},
        {QStringLiteral("PulseCarb"), {rgba(20, 178, 160), rgba(44, 202, 182)}},
        {QStringLiteral("PulseGood"), {rgba(30, 158, 87), rgba(52, 193, 114)}},
        {QStringLiteral("PulseWarn"), {rgba(229, 138, 0), rgba(243, 162, 58)}},
        {QStringLiteral("PulseBad"), {rgba(229, 72, 77), rgba(242, 85, 90)}},
        {QStringLiteral("PulseTorso"), {rgba(203, 210, 222), rgba(58, 64, 77)}},
    };
    return assets;
}

} // namespace

// Filled from the table on the first call, so a colour added there shows up here without further
// work.
const QList<PulseColor>& PulsePalette::all() {
    static const QList<PulseColor> colors = [] {
        QList<PulseColor> list;
        for (const SharedColor& shared : kSharedColors)
            list.append(shared.color);
        return list;
    }();
    return colors;
}

QString PulsePalette::assetName(PulseColor color) {
    return QString::fromLatin1(entry(color).asset);
}

QString PulsePalette::name(PulseColor color) {
    return QString::fromLatin1(entry(color).name);
}

// An unknown name gives a default-constructed asset rather than an error, so a misspelt one goes
// unreported.
ColorAsset PulsePalette::asset(const QString& assetName) {
    return catalogue().value(assetName);
}

// Uses the scheme in force at the time of the call; a caller that keeps the result has to ask
// again after a switch.
QColor PulsePalette::color(PulseColor color) {
    return PulsePalette::color(color, Appearance::current().colorScheme());
}

QColor PulsePalette::color(PulseColor color, ColorScheme scheme) {
    // Each shared colour reads its asset once; later reads share the value.
    static const QHash<int, ColorAsset> resolved = [] {
        QHash<int, ColorAsset> map;
        for (const SharedColor& shared : kSharedColors)
            map.insert(int(shared.color), asset(QString::fromLatin1(shared.asset)));
        return map;
    }();
    // The map holds both values of each colour, so a change of scheme needs no rebuilding.
    return resolved.value(int(color)).in(scheme);
}

ThemedColor::ThemedColor(PulseColor color, qreal opacity)
    : m_named(true)
    , m_color(color)
    , m_opacity(opacity) {}

// A fixed colour ignores the scheme: resolve() gives the same result in light and dark.
ThemedColor ThemedColor::fixed(const QColor& color) {
    ThemedColor themed;
    themed.m_fixed = color;
    return themed;
}

ThemedColor ThemedColor::black(qreal opacity) {
    return fixed(Qt::black).opacity(opacity);
}

// Returns a changed copy. Opacities multiply, so 0.5 applied twice gives 0.25.
ThemedColor ThemedColor::opacity(qreal opacity) const {
    ThemedColor copy = *this;
    copy.m_opacity *= opacity;
    return copy;
}

QColor ThemedColor::resolve() const {
    return resolve(Appearance::current().colorScheme());
}

// The opacity scales the alpha the colour already has instead of replacing it: PulseGlassTint in
// light has 0.66, and at opacity 0.5 it comes out at 0.33.
QColor ThemedColor::resolve(ColorScheme scheme) const {
    QColor color = m_named ? PulsePalette::color(m_color, scheme) : m_fixed;
    color.setAlphaF(float(color.alphaF() * m_opacity));
    return color;
}

std::optional<PulseColor> ThemedColor::named() const {
    if (!m_named)
        return std::nullopt;
    return m_color;
}

// Clear colours equal one another whatever they were made from, and equal nothing else. Otherwise
// a shared colour never equals a fixed one, even if both look alike now, since the shared one may
// change with the scheme. PulseLabel::setColor() relies on this to skip needless work.
bool operator==(const ThemedColor& a, const ThemedColor& b) {
    if (a.isClear() || b.isClear())
        return a.isClear() == b.isClear();
    // The tolerance absorbs rounding in multiplied opacities: 0.7 times 0.1 is not exactly 0.07 in
    // floating point.
    if (a.m_named != b.m_named || std::abs(a.m_opacity - b.m_opacity) > 1e-6)
        return false;
    return a.m_named ? a.m_color == b.m_color : a.m_fixed == b.m_fixed;
}

QString ThemedColor::describe() const {
    if (isClear())
        return QStringLiteral("clear");
    QString text = m_named ? PulsePalette::name(m_color) : m_fixed.name(QColor::HexArgb);
    // Full opacity is left out, so a plain shared colour reads as its bare name.
    if (m_opacity != 1.0)
        text += QStringLiteral("@") + QString::number(m_opacity);
    return text;
}
