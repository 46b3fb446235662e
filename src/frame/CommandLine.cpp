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
// for the windows: what each is called and what it takes, and what root's
// start makes of it. Each is written with one dash or two; "-style" and
// "-stylesheet" also as "-style=...".
struct QtOption {
    enum class ForRoot {
        AsVariable, // judged as the variable `variable` is (see frame/RootsStart.h)
        Refused,    // a usage error: root's application object is given only what root's start judged
    };
    const char *name;
    const char *value; // what follows it as the next argument; none for a switch
    const char *what;
    ForRoot forRoot = ForRoot::Refused;
    const char *variable = nullptr;
};

using ForRoot = QtOption::ForRoot;

const QtOption kQtOptions[] = {
    {"platform", "name[:options]", "the window system's plugin (xcb, wayland, offscreen ...)", ForRoot::AsVariable,
     "QT_QPA_PLATFORM"},
    {"platformpluginpath", "path", "a folder to look for that plugin in", ForRoot::Refused},
    {"platformtheme", "name", "the desktop's theme plugin", ForRoot::Refused},
    {"plugin", "name", "an input plugin to load", ForRoot::Refused},
    {"display", "name", "the X display to open (xcb)", ForRoot::AsVariable, "DISPLAY"},
    {"geometry", "geometry", "the first window's place and size, as WxH+X+Y (xcb)", ForRoot::Refused},
    {"qwindowgeometry", "geometry", "the same on any window system", ForRoot::Refused},
    {"title", "title", "the first window's caption (xcb)", ForRoot::Refused},
    {"qwindowtitle", "title", "the same on any window system", ForRoot::Refused},
    {"icon", "file", "the windows' icon (xcb)", ForRoot::Refused},
    {"qwindowicon", "file", "the same on any window system", ForRoot::Refused},
    {"name", "name", "the program's instance name for the window system (xcb)", ForRoot::Refused},
    {"style", "style", "the widget style (Fusion, Windows ...); also -style=style", ForRoot::AsVariable,
     "QT_STYLE_OVERRIDE"},
    {"stylesheet", "file", "a style sheet for the widgets; also -stylesheet=file", ForRoot::Refused},
    {"session", "id", "the session the session manager restores", ForRoot::Refused},
    {"reverse", nullptr, "lays the windows out from right to left", ForRoot::Refused},
    {"widgetcount", nullptr, "prints how many widgets were made at the end", ForRoot::Refused},
    {"nograb", nullptr, "never grabs the mouse or keyboard", ForRoot::Refused},
    {"dograb", nullptr, "grabs them even under a debugger", ForRoot::Refused},
    {"sync", nullptr, "makes X calls one at a time (xcb)", ForRoot::Refused},
};

// The platforms root's start takes by name (as it takes QT_QPA_PLATFORM).
bool plainPlatformName(const QString &platform)
{
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland") ||
        platform == QLatin1String("offscreen");
}

// The parser of the program's own options, with what it says about each.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on the options, and ends.")};
    QCommandLineOption helpAll{QStringLiteral("help-all"),
                               QStringLiteral("Displays help on the options and on Qt's own options (with those a "
                                              "start by root does not take), and ends.")};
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

// "-style=..." and "-stylesheet=...": the option, its value after "=".
const QtOption *qtOptionWithItsValue(QStringView argument)
{
    if (argument.startsWith(QLatin1String("--")))
        argument = argument.mid(1);
    for (const QtOption &option : kQtOptions) {
        const QLatin1String name(option.name);
        if ((name == QLatin1String("style") || name == QLatin1String("stylesheet")) &&
            argument.startsWith(QLatin1Char('-')) && argument.mid(1).startsWith(name) &&
            argument.mid(1 + name.size()).startsWith(QLatin1Char('=')))
            return &option;
    }
    return nullptr;
}

QString qtOptionsHelp()
{
    QString text = QStringLiteral("\nQt's own options, which the windows take:\n");
    for (const QtOption &option : kQtOptions) {
        QString left = QStringLiteral("  -") + QLatin1String(option.name);
        if (option.value)
            left += QStringLiteral(" <") + QLatin1String(option.value) + QLatin1Char('>');
        QString what = QLatin1String(option.what);
        if (option.forRoot == ForRoot::Refused)
            what += QStringLiteral("; not taken from root");
        else if (option.forRoot == ForRoot::AsVariable)
            what += QStringLiteral("; from root, judged as %1 is").arg(QLatin1String(option.variable));
        text += left.leftJustified(30) + QLatin1Char(' ') + what + QLatin1Char('\n');
    }
    text += QStringLiteral("\nA value of these never begins with \"-\". Started by root, the program takes -platform "
                           "only as xcb, wayland or offscreen, and shows its windows only on a display of root's "
                           "own, whether -display or DISPLAY names it.\n");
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

CommandLineRequest readCommandLine(const QStringList &arguments, bool asRoot)
{
    const QString program = arguments.isEmpty() ? kProgramCommand : arguments.first();
    const auto usageError = [](const QString &what) {
        return CommandLineRequest{CommandLineRequest::UsageError,
                                  terminalMessage(QStringLiteral("%1 \"%2 --help\" lists the options.")
                                                      .arg(what, kProgramCommand)),
                                  {},
                                  {},
                                  {}};
    };
    const auto rootsUsageError = [](const QString &what) {
        return CommandLineRequest{CommandLineRequest::UsageError,
                                  terminalMessage(QStringLiteral("%1 \"%2 --help-all\" says which of Qt's options "
                                                                 "it takes.")
                                                      .arg(what, kProgramCommand)),
                                  {},
                                  {},
                                  {}};
    };
    // Qt's own options go to the application object, read here once, by
    // this one rule, and handed on as read: each by its one-dash name, its
    // value as the next argument, which never begins with "-" (Qt's own
    // readers, one after another, would each take such a word as an option
    // or a value by rules of their own). The rest is the program's. After
    // "--" every argument is the program's.
    CommandLineRequest request{CommandLineRequest::StartWindows, {}, {}, {}, {}};
    QStringList own{program};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            own += arguments.mid(i);
            break;
        }
        QString value;
        const QtOption *option = qtOptionWithItsValue(argument);
        if (option) {
            value = argument.section(QLatin1Char('='), 1);
        } else if ((option = qtOption(argument))) {
            if (option->value && ++i >= arguments.size())
                return usageError(QStringLiteral("Missing value after '%1'.").arg(argument));
            if (option->value)
                value = arguments.at(i);
        } else {
            own << argument;
            continue;
        }
        if (option->value && value.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("The value after '%1' may not begin with \"-\" ('%2').")
                                  .arg(argument.section(QLatin1Char('='), 0, 0), value));
        const QLatin1String name(option->name);
        if (!asRoot) {
            request.forQt << QLatin1Char('-') + name;
            if (option->value)
                request.forQt << value;
            if (name == QLatin1String("platform"))
                request.platform = value.toLocal8Bit();
            else if (name == QLatin1String("display"))
                request.display = value.toLocal8Bit();
            continue;
        }
        // What root's start makes of it: root's application object is given
        // only what root's start judged.
        if (option->forRoot == ForRoot::Refused)
            return rootsUsageError(QStringLiteral("Started by root, the program does not take '%1'.").arg(argument));
        if (name == QLatin1String("platform")) {
            if (!plainPlatformName(value))
                return rootsUsageError(QStringLiteral("Started by root, the program takes '%1' only as xcb, wayland "
                                                      "or offscreen.")
                                           .arg(argument));
            request.platform = value.toLocal8Bit();
        } else if (name == QLatin1String("display")) {
            request.display = value.toLocal8Bit();
        } else if (name == QLatin1String("style")) {
            request.forQt << QStringLiteral("-style") << value;
        }
    }
    Options options;
    if (!options.parser.parse(own))
        return usageError(options.parser.errorText());
    if (const QStringList stray = options.parser.positionalArguments(); !stray.isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(stray.first()));
    if (options.parser.isSet(options.helpAll))
        return {CommandLineRequest::HelpAll, {}, {}, {}, {}};
    if (options.parser.isSet(options.help))
        return {CommandLineRequest::Help, {}, {}, {}, {}};
    if (options.parser.isSet(options.version))
        return {CommandLineRequest::Version, {}, {}, {}, {}};
    if (options.parser.isSet(options.boxArtNames))
        return {CommandLineRequest::BoxArtNames, options.parser.value(options.boxArtNames), {}, {}, {}};
    return request;
}

QStringList commandLineArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

std::optional<int> answerInTheTerminal(const CommandLineRequest &request)
{
    switch (request.kind) {
    case CommandLineRequest::StartWindows:
        return std::nullopt;
    case CommandLineRequest::UsageError:
        print(stderr, request.value + QLatin1Char('\n'));
        return 2;
    default:
        break;
    }
    // An application object of its own, which needs no display and is
    // given nothing of the command line: the help names the program as it
    // is typed, not by the path it was started by; the folders are found
    // from the program's own file all the same.
    QByteArray command = kProgramCommand.toLocal8Bit();
    char *named[] = {command.data(), nullptr};
    int namedCount = 1;
    QCoreApplication app(namedCount, named);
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
