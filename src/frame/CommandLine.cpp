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

// Qt's own options, which the application object takes from the command line
// for the windows: what each is called and what it takes. Each is written
// with one dash or two; "-style" and "-stylesheet" also as "-style=...".
struct QtOption {
    const char *name;
    const char *value; // what follows it as the next argument; none for a switch
    const char *what;
};

const QtOption kQtOptions[] = {
    {"platform", "name[:options]", "the window system's plugin (xcb, wayland, offscreen ...)"},
    {"platformpluginpath", "path", "a folder to look for that plugin in"},
    {"platformtheme", "name", "the desktop's theme plugin"},
    {"plugin", "name", "an input plugin to load"},
    {"display", "name", "the X display to open (xcb)"},
    {"geometry", "geometry", "the first window's place and size, as WxH+X+Y (xcb)"},
    {"qwindowgeometry", "geometry", "the same on any window system"},
    {"title", "title", "the first window's caption (xcb)"},
    {"qwindowtitle", "title", "the same on any window system"},
    {"icon", "file", "the windows' icon (xcb)"},
    {"qwindowicon", "file", "the same on any window system"},
    {"name", "name", "the program's instance name for the window system (xcb)"},
    {"style", "style", "the widget style (Fusion, Windows ...); also -style=style"},
    {"stylesheet", "file", "a style sheet for the widgets; also -stylesheet=file"},
    {"session", "id", "the session the session manager restores"},
    {"reverse", nullptr, "lays the windows out from right to left"},
    {"widgetcount", nullptr, "prints how many widgets were made at the end"},
    {"nograb", nullptr, "never grabs the mouse or keyboard"},
    {"dograb", nullptr, "grabs them even under a debugger"},
    {"sync", nullptr, "makes X calls one at a time (xcb)"},
};

// The parser of the program's own options, with what it says about each.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on the options, and ends.")};
    QCommandLineOption helpAll{QStringLiteral("help-all"),
                               QStringLiteral("Displays help on the options and on Qt's own options, and ends.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays version information, and ends.")};
    QCommandLineOption boxArtNames{kBoxArtNames,
                                   QStringLiteral("Prints, for each catalogue row of the platform <code> (%1), the "
                                                  "file name its box art is looked for under and where one is found "
                                                  "now, and ends.")
                                       .arg(boxArtCodes().join(QStringLiteral(", "))),
                                   QStringLiteral("code")};

    Options()
    {
        parser.setApplicationDescription(
            QStringLiteral("Keeps a record of the games and amiibo figures you own. Started without options, it "
                           "opens its windows."));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, helpAll, version, boxArtNames});
    }
};

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

const QtOption *qtOption(QStringView argument)
{
    if (argument.startsWith(QLatin1String("--")))
        argument = argument.mid(1);
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    for (const QtOption &option : kQtOptions) {
        if (argument.mid(1) == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

bool isQtOptionWithItsValue(QStringView argument)
{
    if (argument.startsWith(QLatin1String("--")))
        argument = argument.mid(1);
    return argument.startsWith(QLatin1String("-style=")) || argument.startsWith(QLatin1String("-stylesheet="));
}

QString qtOptionsHelp()
{
    QString text = QStringLiteral("\nQt's own options, which the windows take:\n");
    for (const QtOption &option : kQtOptions) {
        QString left = QStringLiteral("  -") + QLatin1String(option.name);
        if (option.value)
            left += QStringLiteral(" <") + QLatin1String(option.value) + QLatin1Char('>');
        text += left.leftJustified(30) + QLatin1Char(' ') + QLatin1String(option.what) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString terminalMessage(const QString &text)
{
    return kProgramCommand + QStringLiteral(": ") + text;
}

void nameTheApplication()
{
    QCoreApplication::setApplicationName(kAppTitle);
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
}

CommandLineRequest readCommandLine(const QStringList &arguments)
{
    const QString program = arguments.isEmpty() ? kProgramCommand : arguments.first();
    const auto usageError = [](const QString &what) {
        return CommandLineRequest{CommandLineRequest::UsageError,
                                  terminalMessage(QStringLiteral("%1 \"%2 --help\" lists the options.")
                                                      .arg(what, kProgramCommand))};
    };
    // Qt's own options go to the application object; the rest is the
    // program's. After "--" every argument is the program's.
    QStringList own{program};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            own += arguments.mid(i);
            break;
        }
        if (isQtOptionWithItsValue(argument))
            continue;
        if (const QtOption *option = qtOption(argument)) {
            if (option->value && ++i >= arguments.size())
                return usageError(QStringLiteral("Missing value after '%1'.").arg(argument));
            continue;
        }
        own << argument;
    }
    Options options;
    if (!options.parser.parse(own))
        return usageError(options.parser.errorText());
    if (const QStringList stray = options.parser.positionalArguments(); !stray.isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(stray.first()));
    if (options.parser.isSet(options.helpAll))
        return {CommandLineRequest::HelpAll, {}};
    if (options.parser.isSet(options.help))
        return {CommandLineRequest::Help, {}};
    if (options.parser.isSet(options.version))
        return {CommandLineRequest::Version, {}};
    if (options.parser.isSet(options.boxArtNames))
        return {CommandLineRequest::BoxArtNames, options.parser.value(options.boxArtNames)};
    return {CommandLineRequest::StartWindows, {}};
}

std::optional<int> answerInTheTerminal(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = readCommandLine(arguments);
    switch (request.kind) {
    case CommandLineRequest::StartWindows:
        return std::nullopt;
    case CommandLineRequest::UsageError:
        print(stderr, request.value + QLatin1Char('\n'));
        return 2;
    default:
        break;
    }
    // An application object of its own, which needs no display: the help
    // names the program as it was started, the box art's folders are found
    // from the program's own.
    // The help names the program as it is typed, not by the path it was
    // started by; the folders are found from the program's own file all
    // the same.
    QByteArray command = kProgramCommand.toLocal8Bit();
    QList<char *> named(argv, argv + argc);
    if (named.isEmpty())
        named.append(command.data());
    named[0] = command.data();
    int namedCount = int(named.size());
    named.append(nullptr);
    QCoreApplication app(namedCount, named.data());
    nameTheApplication();
    if (request.kind == CommandLineRequest::Help || request.kind == CommandLineRequest::HelpAll) {
        Options options;
        QString text = options.parser.helpText();
        if (request.kind == CommandLineRequest::HelpAll)
            text += qtOptionsHelp();
        print(stdout, text);
        return 0;
    }
    if (request.kind == CommandLineRequest::Version) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                          + QLatin1Char('\n'));
        return 0;
    }
    if (const std::optional<QString> names = boxArtNames(request.value)) {
        print(stdout, *names);
        return 0;
    }
    print(stderr, terminalMessage(QStringLiteral("there is no platform \"%1\". The platform codes are %2.")
                                      .arg(request.value, boxArtCodes().join(QStringLiteral(", "))))
                      + QLatin1Char('\n'));
    return 1;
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
