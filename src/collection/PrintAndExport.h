#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace hoardlin {

struct PageActionTexts;

// The heading of the amiibo section of a printout or an export.
inline const QString kAmiiboCollectionHeading = QStringLiteral("Amiibo Collection");

// Every line end of the text (CR LF, CR, LF, the Unicode line and paragraph
// separators) as CR LF, or as LF.
QString withCrLf(const QString &text);
QString withLf(const QString &text);

// A page's printout, lines ended by LF: the list heading, every entry of the
// sorted list, an empty line, the notes heading and the notes text, then (on
// pages that carry it) an empty line, the amiibo heading and the amiibo text.
QString printedList(const PageActionTexts &texts, const QStringList &items, const QString &notes,
                    const std::optional<QString> &amiibo);

// A page's exported file, lines ended by CR LF: the list heading and the
// view's text, an empty line, the notes heading and the notes text, then (on
// pages that carry it) an empty line, the amiibo heading and the amiibo text.
QString exportText(const PageActionTexts &texts, const QString &viewText, const QString &notes,
                   const std::optional<QString> &amiibo);

// The amiibo window's printout and exported file, from its view's text.
QString amiiboPrintedText(const QString &viewText);
QString amiiboExportText(const QString &viewText);

} // namespace hoardlin
