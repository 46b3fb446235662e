#pragma once

#include <QFont>

namespace hoardlin {

// The windows are laid out for Tahoma and MS Sans Serif, two narrow faces.
// Where they are not installed, a condensed sans face comes closest in width;
// the wide default face would run captions and facts past their places. A
// face that is installed is always used as asked.
inline void useNarrowFallbackFaces()
{
    static const bool registered = [] {
        const QStringList narrow = {QStringLiteral("DejaVu Sans Condensed")};
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), narrow);
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), narrow);
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace hoardlin
