#include "frame/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "catalogue/Catalogue.h"
#include "collection/PageSpec.h"
#include "platform/AppInfo.h"
#include "platform/AssetFolders.h"
#include "disk/Handle.h"

namespace hoardlin {
namespace {

const QString kBoxArtNames = QStringLiteral("box-art-names");

// The parser of the program's options, with what it says about each.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption boxArtNames{kBoxArtNames,
                                   QStringLiteral("Prints, for each catalogue row of the platform <code> (%1), the "
                                                  "file name its box art is looked for under and where one is found "
                                                  "now, and ends.")
                                       .arg(boxArtCodes().join(QStringLiteral(", "))),
                                   QStringLiteral("code")};

    Options()
        : help(parser.addHelpOption())
        , version(parser.addVersionOption())
    {
        parser.setApplicationDescription(
            QStringLiteral("Keeps a record of the games and amiibo figures you own. Started without options, it "
                           "opens its windows."));
        parser.addOption(boxArtNames);
    }
};

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

void nameTheApplication()
{
    QCoreApplication::setApplicationName(kAppTitle);
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
}

std::optional<int> answerInTheTerminal(int argc, char *argv[])
{
    // A first look, before any application object: Qt's own options (a
    // window system's, say) are not known here and do not matter.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    {
        Options look;
        look.parser.parse(arguments);
        if (!look.parser.isSet(look.help) && !look.parser.isSet(QStringLiteral("help-all"))
            && !look.parser.isSet(look.version) && !look.parser.isSet(look.boxArtNames))
            return std::nullopt;
    }

    QCoreApplication app(argc, argv);
    nameTheApplication();
    Options options;
    // Help and version print and end the program here, as does an option
    // that is not known.
    options.parser.process(app);
    const QString code = options.parser.value(options.boxArtNames);
    if (const std::optional<QString> names = boxArtNames(code)) {
        print(stdout, *names);
        return 0;
    }
    print(stderr, QStringLiteral("%1: there is no platform \"%2\". The platform codes are %3.\n")
                      .arg(QCoreApplication::applicationName(), code, boxArtCodes().join(QStringLiteral(", "))));
    return 1;
}

void refuseUnknownOptions()
{
    Options options;
    options.parser.process(*QCoreApplication::instance());
}

QStringList boxArtCodes()
{
    QStringList codes;
    for (const PageSpec &page : pageSpecs())
        codes << page.code;
    codes << QStringLiteral("Amiibo");
    return codes;
}

std::optional<QString> boxArtNames(const QString &code)
{
    QString platform;
    for (const QString &known : boxArtCodes()) {
        if (known.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            platform = known;
    }
    const Catalogue *catalogue = platform.isEmpty() ? nullptr : catalogueFor(platform);
    if (!catalogue)
        return std::nullopt;
    const QString folder = QStringLiteral("Box-Art/") + platform + QLatin1Char('/');
    QString text = QStringLiteral("# The box art of %1: a row's picture is the file named below in \"%2\" of the first "
                                  "of these folders that has it (upper and lower case alike):\n")
                       .arg(platform, folder);
    for (const QString &place : assetFolders())
        text += QStringLiteral("#   ") + QDir::toNativeSeparators(shownPath(place)) + QLatin1Char('\n');
    text += QStringLiteral("# Row, file name and where it is found now, separated by tabs:\n");
    const QStringList rows = catalogue->storedRows + catalogue->extraRows;
    for (int position = 0; position < rows.size(); ++position) {
        const std::optional<QString> file = catalogue->boxArtFile(position);
        QString found = QStringLiteral("not found");
        if (const std::optional<QString> path = boxArtPath(platform, position); path && QFileInfo(*path).isFile())
            found = QDir::toNativeSeparators(shownPath(*path));
        text += rows.at(position) + QLatin1Char('\t') + (file ? *file : QStringLiteral("(no picture)")) + QLatin1Char('\t')
            + (file ? found : QString()) + QLatin1Char('\n');
    }
    return text;
}

} // namespace hoardlin
