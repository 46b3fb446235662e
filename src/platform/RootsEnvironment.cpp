#include "platform/RootsEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <unistd.h>

#include "disk/Handle.h"
#include "disk/RootsAlone.h"
#include "platform/RootsSession.h"

extern char **environ;

namespace hoardlin {
namespace {

// Kept as they are.
const char *const kKept[] = {
    // The display and the session.
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_DEBUG", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS",
    "USER", "LOGNAME",
    // The working folder, which the program is in anyway.
    "PWD",
    // The home, which the look found root's alone.
    "HOME",
    // The terminal.
    "TERM",
    // The desktop's scale, font and theme choices.
    "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
    "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "GDK_SCALE",
    "GDK_DPI_SCALE", "GTK_THEME", "XCURSOR_THEME", "XCURSOR_SIZE",
    // Read by the sanitizers of a test build before main(), and by nothing
    // else.
    "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"};

// Kept where they are absolute: the look found them root's alone. A
// relative one, which the libraries would take in the working folder, goes:
// they then take the folder under the home, which the look looked at.
const char *const kXdgHomes[] = {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

// Kept where they name no file: a locale or a time zone read from a file
// another user may have put anywhere is not read.
const char *const kLanguage[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_ADDRESS", "LC_COLLATE", "LC_CTYPE",
                                 "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_MESSAGES", "LC_MONETARY", "LC_NAME",
                                 "LC_NUMERIC", "LC_PAPER", "LC_TELEPHONE", "LC_TIME"};

// What the dynamic loader and the C library act on as the program starts,
// before any of its code runs: left out for what root starts, but already
// used (see frame/RootsStart.h).
bool theLoaders(const QByteArray &name)
{
    return name.startsWith("LD_") || name == "GLIBC_TUNABLES";
}

// Read by the program's libraries (the C library, Qt, the media back end
// and what it loads, the display's and the desktop's libraries): set aside,
// each would have changed what they do, and so is named. Any other
// variable a shell or a container sets (SHLVL, OLDPWD, HOSTNAME...) is read
// by none of them: set aside too, but not named.
const char *const kToolkitPrefixes[] = {
    "MALLOC_", "GCONV_", "LOCPATH", "NLSPATH", "TZDIR", "QT_", "QTWEBENGINE_", "QML", "QSG_", "GTK", "GDK_",
    "GSK_", "GIO_", "GSETTINGS_", "G_", "GST_", "GVFS_", "DBUS_", "AT_SPI_", "NO_AT_BRIDGE", "XDG_", "XCURSOR_",
    "XKB_", "XCOMPOSE", "XLOCALEDIR", "XMODIFIERS", "XAUTH", "ICEAUTHORITY", "WAYLAND_", "FONTCONFIG_", "FC_",
    "PULSE_", "ALSA_", "PIPEWIRE_", "SPA_", "JACK_", "LIBGL_", "MESA_", "__GL", "__EGL", "EGL_", "GBM_", "VK_",
    "LIBVA_", "VDPAU_", "OPENSSL_", "SSL_CERT_", "GNUTLS_", "LIBPROXY_", "FFREPORT", "AV_LOG_", "ICU_",
    "KDE_", "PLASMA_", "GNOME_", "TMPDIR", "LANG", "LC_", "TZ"};

bool namedWhenSetAside(const QByteArray &name)
{
    return theLoaders(name) || std::any_of(std::begin(kToolkitPrefixes), std::end(kToolkitPrefixes),
                                           [&](const char *prefix) { return name.startsWith(prefix); });
}

bool oneOf(const QByteArray &name, const auto &names)
{
    return std::any_of(std::begin(names), std::end(names), [&](const char *kept) { return name == kept; });
}

// A folder that is absolute and root's alone (see notRootsAlone).
bool rootsAlone(const QByteArray &folder)
{
    return folder.startsWith('/') && notRootsAlone({folder}, {}).isEmpty();
}

bool namesNoFile(const QByteArray &name, const QByteArray &value)
{
    if (name == "TZ") {
        const QByteArray zone = value.startsWith(':') ? value.mid(1) : value;
        return !zone.startsWith('/') && !zone.contains("..");
    }
    return !value.contains('/') && !value.contains("..");
}

} // namespace

QString keepRootsEnvironment()
{
    if (::geteuid() != 0)
        return {};
    QList<QByteArray> names;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray variable(*entry);
        const qsizetype equals = variable.indexOf('=');
        names << (equals < 0 ? variable : variable.left(equals));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QStringList setAside;
    QStringList usedByTheLoader;
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray value = qgetenv(name.constData());
        const bool kept = oneOf(name, kKept) || (oneOf(name, kXdgHomes) && value.startsWith('/')) ||
            ((oneOf(name, kLanguage) || name == "TZ") && namesNoFile(name, value)) ||
            ((name == "XDG_RUNTIME_DIR" || name == "TMPDIR") && rootsAlone(value));
        if (name == "PATH" || name == "XDG_DATA_DIRS") {
            // Its folders that are root's alone stay, in their order.
            QList<QByteArray> folders;
            QStringList left;
            for (const QByteArray &folder : value.split(':')) {
                if (rootsAlone(folder))
                    folders << folder;
                else
                    left << QStringLiteral("%1's %2").arg(QString::fromLatin1(name),
                                                          shownPath(folder.isEmpty() ? QByteArray(".") : folder));
            }
            if (folders.isEmpty())
                qunsetenv(name.constData());
            else if (!left.isEmpty())
                qputenv(name.constData(), folders.join(':'));
            setAside << left;
            continue;
        }
        if (kept)
            continue;
        qunsetenv(name.constData());
        if (namedWhenSetAside(name))
            setAside << shownPath(name);
        if (theLoaders(name))
            usedByTheLoader << shownPath(name);
    }
    // Then root's session and look (see RootsSession.h); what that changes
    // is named among the rest.
    for (const QString &changed : keepRootsSessionAlone())
        setAside.insert(std::lower_bound(setAside.begin(), setAside.end(), changed), changed);
    if (setAside.isEmpty())
        return {};
    QString line = QStringLiteral("Started by root, Dediredo Hoardlin leaves out of its environment what would "
                                  "change what it or its libraries do: %1.")
                       .arg(setAside.join(QStringLiteral(", ")));
    if (usedByTheLoader.size() == 1)
        line += QStringLiteral(" The system's loader acted on %1 as it started the program, before the program "
                               "could leave it out: only a start without it keeps it out.")
                    .arg(usedByTheLoader.constFirst());
    else if (!usedByTheLoader.isEmpty())
        line += QStringLiteral(" The system's loader acted on %1 and %2 as it started the program, before the "
                               "program could leave them out: only a start without them keeps them out.")
                    .arg(usedByTheLoader.mid(0, usedByTheLoader.size() - 1).join(QStringLiteral(", ")),
                         usedByTheLoader.constLast());
    return line;
}

} // namespace hoardlin
