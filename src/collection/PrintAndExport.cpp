#include "collection/PrintAndExport.h"

#include "collection/PageActionTexts.h"

namespace hoardlin {

namespace {

QString withLineEnds(const QString &text, QLatin1String end)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += end;
        } else if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

const QLatin1String kCrLf("\r\n");
const QLatin1String kLf("\n");

} // namespace

QString withCrLf(const QString &text)
{
    return withLineEnds(text, kCrLf);
}

QString withLf(const QString &text)
{
    return withLineEnds(text, kLf);
}

QString printedList(const PageActionTexts &texts, const QStringList &items, const QString &notes,
                    const std::optional<QString> &amiibo)
{
    QString out = texts.printListHeading + kLf;
    for (const QString &item : items)
        out += item + kLf;
    out += kLf + texts.printNotesHeading + kLf + withLf(notes) + kLf;
    if (amiibo)
        out += kLf + kAmiiboCollectionHeading + kLf + withLf(*amiibo) + kLf;
    return out;
}

QString exportText(const PageActionTexts &texts, const QString &viewText, const QString &notes,
                   const std::optional<QString> &amiibo)
{
    QString out = texts.exportListHeading + kCrLf + withCrLf(viewText) + kCrLf;
    out += kCrLf + texts.exportNotesHeading + kCrLf + withCrLf(notes) + kCrLf;
    if (amiibo)
        out += kCrLf + kAmiiboCollectionHeading + kCrLf + withCrLf(*amiibo) + kCrLf;
    return out;
}

QString amiiboPrintedText(const QString &viewText)
{
    return kLf + kAmiiboCollectionHeading + kLf + withLf(viewText) + kLf;
}

QString amiiboExportText(const QString &viewText)
{
    return kAmiiboCollectionHeading + kCrLf + withCrLf(viewText) + kCrLf;
}

} // namespace hoardlin
