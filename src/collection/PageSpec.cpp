#include "collection/PageSpec.h"

namespace hoardlin {

const QList<PageSpec> &pageSpecs()
{
    static const QList<PageSpec> specs = {
        {QStringLiteral("NES"), WindowKind::Consoles, 1, QStringLiteral("NES")},
        {QStringLiteral("SNES"), WindowKind::Consoles, 2, QStringLiteral("SNES")},
        {QStringLiteral("N64"), WindowKind::Consoles, 3, QStringLiteral("N64")},
        {QStringLiteral("NGC"), WindowKind::Consoles, 4, QStringLiteral("Gamecube")},
        {QStringLiteral("Wii"), WindowKind::Consoles, 5, QStringLiteral("Wii ")},
        {QStringLiteral("Wiiu"), WindowKind::Consoles, 6, QStringLiteral("Wii U ")},
        {QStringLiteral("SW"), WindowKind::Consoles, 7, QStringLiteral("Switch")},
        {QStringLiteral("GB"), WindowKind::Handhelds, 1, QStringLiteral("GameBoy")},
        {QStringLiteral("GBC"), WindowKind::Handhelds, 2, QStringLiteral("GameBoy Color")},
        {QStringLiteral("GBA"), WindowKind::Handhelds, 3, QStringLiteral("GameBoy Advance")},
        {QStringLiteral("DS"), WindowKind::Handhelds, 4, QStringLiteral("Dediredo DS")},
        {QStringLiteral("3DS"), WindowKind::Handhelds, 5, QStringLiteral("Dediredo 3DS")},
        {QStringLiteral("VB"), WindowKind::Handhelds, 6, QStringLiteral("Virtual Boy")},
        {QStringLiteral("GW"), WindowKind::Handhelds, 7, QStringLiteral("Game / Watch")},
    };
    return specs;
}

const PageSpec *pageSpec(const QString &code)
{
    for (const PageSpec &spec : pageSpecs()) {
        if (spec.code == code)
            return &spec;
    }
    return nullptr;
}

QList<const PageSpec *> pagesOf(WindowKind window)
{
    QList<const PageSpec *> result;
    for (const PageSpec &spec : pageSpecs()) {
        if (spec.window == window)
            result.append(&spec);
    }
    return result;
}

QStringList requiredDataFiles()
{
    QStringList names;
    for (const PageSpec &spec : pageSpecs())
        names << spec.code + QStringLiteral(".txt");
    names << QStringLiteral("Amiibo.txt") << QStringLiteral("Amiibo3ds.txt");
    for (const PageSpec &spec : pageSpecs())
        names << spec.code + QStringLiteral("stuff.txt");
    return names;
}

} // namespace hoardlin
