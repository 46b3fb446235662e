#include "platform/RootsEnvironment.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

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
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "DBUS_SESSION_BUS_ADDRESS",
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

// What the dynamic loader acts on as the program starts, before any of its
// code runs: left out for what root starts, but already used (see
// frame/RootsStart.h).
const char *const kTheLoaders[] = {
    "LD_PRELOAD", "LD_LIBRARY_PATH", "LD_AUDIT", "LD_BIND_NOW", "LD_BIND_NOT", "LD_DEBUG", "LD_DEBUG_OUTPUT",
    "LD_DYNAMIC_WEAK", "LD_HWCAP_MASK", "LD_ORIGIN_PATH", "LD_POINTER_GUARD", "LD_PROFILE", "LD_PROFILE_OUTPUT",
    "LD_SHOW_AUXV", "LD_USE_LOAD_BIAS", "LD_ASSUME_KERNEL", "LD_TRACE_LOADED_OBJECTS", "LD_WARN", "LD_VERBOSE",
    "LD_PREFER_MAP_32BIT_EXEC", "GLIBC_TUNABLES"};

// Read by the program's libraries (the C library, Qt, the media back end
// and what it loads, the display's, the sound's, the graphics' and the
// desktop's libraries, and the programs they start): where one is set
// aside it would have changed what they do, and so it is named, by its
// own name. Any other variable a shell or a container sets (SHLVL, OLDPWD,
// HOSTNAME...) is read by none of them: set aside too, but not named.
const char *const kReadByLibraries[] = {
    // The C library: its allocator, character sets, messages, zones,
    // host names and name servers.
    "MALLOC_CHECK_", "MALLOC_TOP_PAD_", "MALLOC_PERTURB_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_",
    "MALLOC_MMAP_MAX_", "MALLOC_ARENA_MAX", "MALLOC_ARENA_TEST", "MALLOC_TRACE", "GCONV_PATH", "LOCPATH", "NLSPATH",
    "TZDIR", "HOSTALIASES", "RES_OPTIONS", "LOCALDOMAIN", "POSIXLY_CORRECT", "TMPDIR", "LANG", "LANGUAGE", "LC_ALL",
    "LC_ADDRESS", "LC_COLLATE", "LC_CTYPE", "LC_IDENTIFICATION", "LC_MEASUREMENT", "LC_MESSAGES", "LC_MONETARY",
    "LC_NAME", "LC_NUMERIC", "LC_PAPER", "LC_TELEPHONE", "LC_TIME", "TZ",
    // Qt: its plugins, platform, logging, input, accessibility, network.
    "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME",
    "QT_QPA_GENERIC_PLUGINS", "QT_QPA_FONTDIR", "QT_QPA_SYSTEM_ICON_THEME", "QT_QPA_NO_SIGNAL_HANDLER",
    "QT_LOGGING_RULES", "QT_LOGGING_CONF", "QT_LOGGING_TO_CONSOLE", "QT_MESSAGE_PATTERN", "QT_FATAL_WARNINGS",
    "QT_FATAL_CRITICALS", "QT_DEBUG_PLUGINS", "QT_XCB_GL_INTEGRATION", "QT_XCB_NO_XI2", "QT_XCB_NO_XI2_MOUSE",
    "QT_XCB_FORCE_SOFTWARE_OPENGL", "QT_XCB_NATIVE_PAINTING", "QT_XKB_CONFIG_ROOT", "QT_WAYLAND_SHELL_INTEGRATION",
    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "QT_WAYLAND_DECORATION", "QT_WAYLAND_DISABLE_WINDOWDECORATION",
    "QT_WAYLAND_RECONNECT", "QT_IM_MODULE", "QT_IM_MODULES", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
    "QT_OPENGL", "QT_MEDIA_BACKEND", "QT_HASH_SEED", "QT_NO_CPU_FEATURE", "QT_USE_NATIVE_WINDOWS",
    "QT_NO_GLIB", "QT_ENABLE_REGEXP_JIT", "QT_HARFBUZZ", "QT_NO_XDG_DESKTOP_PORTAL", "QT_NETWORK_NO_PROXY",
    "QT_SSL_USE_TEMPORARY_KEYCHAIN", "QT_STYLE_OVERRIDE", "QTWEBENGINE_CHROMIUM_FLAGS", "QML_IMPORT_PATH",
    "QML2_IMPORT_PATH", "http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
    "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY",
    // GLib, GIO and the toolkit beneath the media back end and the theme.
    "G_MESSAGES_DEBUG", "G_DEBUG", "G_SLICE", "G_FILENAME_ENCODING", "G_BROKEN_FILENAMES", "G_TLS_GNUTLS_PRIORITY",
    "GIO_MODULE_DIR", "GIO_EXTRA_MODULES", "GIO_USE_VFS", "GIO_USE_VOLUME_MONITOR", "GIO_USE_PROXY_RESOLVER",
    "GIO_USE_TLS", "GIO_USE_FILE_MONITOR", "GIO_LAUNCHED_DESKTOP_FILE", "GSETTINGS_BACKEND", "GSETTINGS_SCHEMA_DIR",
    "GVFS_DISABLE_FUSE", "GVFS_REMOTE_VOLUME_MONITOR_IGNORE", "GTK_MODULES", "GTK3_MODULES", "GTK_PATH",
    "GTK_IM_MODULE", "GTK_IM_MODULE_FILE", "GTK_EXE_PREFIX", "GTK_DATA_PREFIX", "GTK_RC_FILES", "GTK2_RC_FILES",
    "GTK_THEME", "GTK_DEBUG", "GTK_CSD", "GDK_BACKEND", "GDK_DEBUG", "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR",
    "GDK_SCALE", "GDK_DPI_SCALE", "GSK_RENDERER",
    // The media back end: GStreamer, FFmpeg.
    "GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH", "GST_PLUGIN_SYSTEM_PATH_1_0",
    "GST_PLUGIN_SCANNER", "GST_PLUGIN_SCANNER_1_0", "GST_REGISTRY", "GST_REGISTRY_1_0", "GST_REGISTRY_UPDATE",
    "GST_REGISTRY_FORK", "GST_REGISTRY_REUSE_PLUGIN_SCANNER", "GST_DEBUG", "GST_DEBUG_FILE", "GST_DEBUG_DUMP_DOT_DIR",
    "GST_DEBUG_NO_COLOR", "GST_DEBUG_COLOR_MODE", "GST_DEBUG_OPTIONS", "GST_TRACERS", "GST_PLUGIN_FEATURE_RANK",
    "GST_PLUGIN_LOADING_WHITELIST", "GST_PRESET_PATH", "GST_VAAPI_ALL_DRIVERS", "GST_GL_API", "GST_GL_PLATFORM",
    "GST_GL_WINDOW", "GST_OMX_CONFIG_DIR", "FFREPORT", "AV_LOG_FORCE_NOCOLOR", "AV_LOG_FORCE_COLOR", "ICU_DATA",
    "ICU_TIMEZONE_FILES_DIR",
    // The buses and the accessibility bus.
    "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE",
    "DBUS_SESSION_BUS_PID", "DBUS_SESSION_BUS_WINDOWID", "DBUS_VERBOSE", "DBUS_BLOCK_ON_ABORT", "DBUS_FATAL_WARNINGS",
    "DBUS_DEBUG_OUTPUT", "AT_SPI_BUS_ADDRESS", "AT_SPI_BUS", "NO_AT_BRIDGE",
    // The display and the session: X, its resources, input and session
    // manager, Wayland, the desktop's folders and names.
    "DISPLAY", "XAUTHORITY", "XENVIRONMENT", "XAPPLRESDIR", "XFILESEARCHPATH", "XUSERFILESEARCHPATH", "XLOCALEDIR",
    "XCOMPOSEFILE", "XCOMPOSECACHE", "XMODIFIERS", "XKB_CONFIG_ROOT", "XKB_CONFIG_EXTRA_PATH", "XKB_DEFAULT_RULES",
    "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS", "XKB_LOG_LEVEL",
    "XCURSOR_PATH", "XCURSOR_THEME", "XCURSOR_SIZE", "XCURSOR_DISCOVER", "XLIB_SKIP_ARGB_VISUALS", "ICEAUTHORITY",
    "SESSION_MANAGER", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
    "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
    "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_MENU_PREFIX", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
    "XDG_SESSION_TYPE", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
    "BROWSER", "PATH",
    // Fonts.
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_DEBUG", "FC_LANG", "FREETYPE_PROPERTIES",
    // Sound.
    "PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH",
    "PULSE_STATE_PATH", "PULSE_CONFIG_PATH", "PULSE_PROP", "PULSE_LATENCY_MSEC", "ALSA_CONFIG_PATH",
    "ALSA_CONFIG_DIR", "ALSA_CARD", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_CONFIG_DIR",
    "PIPEWIRE_MODULE_DIR", "PIPEWIRE_DEBUG", "SPA_PLUGIN_DIR", "SPA_DATA_DIR", "JACK_DEFAULT_SERVER",
    // Graphics: OpenGL, EGL, Vulkan, video decoding.
    "LIBGL_DRIVERS_PATH", "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT", "LIBGL_DEBUG",
    "MESA_LOADER_DRIVER_OVERRIDE", "MESA_DEBUG", "MESA_GL_VERSION_OVERRIDE", "MESA_SHADER_CACHE_DIR",
    "MESA_SHADER_CACHE_DISABLE", "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__EGL_VENDOR_LIBRARY_DIRS", "EGL_PLATFORM", "GBM_BACKEND", "GBM_BACKENDS_PATH", "VK_ICD_FILENAMES",
    "VK_DRIVER_FILES", "VK_LAYER_PATH", "VK_INSTANCE_LAYERS", "LIBVA_DRIVER_NAME", "LIBVA_DRIVERS_PATH",
    "VDPAU_DRIVER", "VDPAU_DRIVER_PATH", "DRI_PRIME",
    // Secure connections.
    "SSL_CERT_FILE", "SSL_CERT_DIR", "OPENSSL_CONF", "OPENSSL_MODULES", "OPENSSL_ENGINES", "OPENSSL_ia32cap",
    "GNUTLS_SYSTEM_PRIORITY_FILE", "GNUTLS_DEBUG_LEVEL"};

using Names = QSet<QByteArray>;

// How many of PATH's (or XDG_DATA_DIRS's) folders left out the line names
// each by itself; the rest it counts.
constexpr qsizetype kFoldersNamed = 8;

Names namesOf(const auto &names)
{
    Names set;
    for (const char *name : names)
        set.insert(QByteArray(name));
    return set;
}

const Names &theLoaders()
{
    static const Names names = namesOf(kTheLoaders);
    return names;
}

// Named where set aside: a library or the loader reads it.
bool namedWhenSetAside(const QByteArray &name)
{
    static const Names names = namesOf(kReadByLibraries);
    return names.contains(name) || theLoaders().contains(name);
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
    // One pass over the environment: the first copy of each name is the one
    // the program and its libraries look at, and the only one kept; a later
    // copy, and an entry without "=", go, each named where a library reads
    // its name.
    size_t count = 0;
    while (environ && environ[count])
        ++count;
    Names seen;
    seen.reserve(qsizetype(std::min<size_t>(count, 1u << 20)));
    QHash<QByteArray, qsizetype> repeated; // a name given more than once, and how many times
    Names withoutValue;
    std::vector<char *> kept;
    QStringList setAside;
    QStringList usedByTheLoader;
    for (size_t i = 0; i < count; ++i) {
        char *entry = environ[i];
        const char *equals = std::strchr(entry, '=');
        if (!equals) {
            if (namedWhenSetAside(entry))
                withoutValue.insert(QByteArray(entry));
            continue;
        }
        const QByteArray name(entry, qsizetype(equals - entry));
        if (seen.contains(name)) {
            if (namedWhenSetAside(name) || oneOf(name, kKept))
                ++repeated[name];
            continue;
        }
        seen.insert(name);
        const QByteArray value = QByteArray::fromRawData(equals + 1, qsizetype(std::strlen(equals + 1)));
        if (name == "PATH" || name == "XDG_DATA_DIRS") {
            // Its folders that are root's alone stay, in their order, each
            // once; each folder left out is named once, with how many times
            // it stood, and only the first few of them.
            QList<QByteArray> folders;
            QList<QByteArray> left;
            QHash<QByteArray, qsizetype> looked; // how many times each stood
            QSet<QByteArray> roots;              // those root's alone
            for (const QByteArray &folder : value.split(':')) {
                qsizetype &times = looked[folder];
                if (times++ == 0 && rootsAlone(folder))
                    roots.insert(folder);
                if (roots.contains(folder))
                    folders << folder;
                else if (times == 1)
                    left << folder;
            }
            if (left.isEmpty())
                kept.push_back(entry);
            else if (!folders.isEmpty())
                kept.push_back(::strdup((name + '=' + folders.join(':')).constData()));
            for (qsizetype i = 0; i < left.size() && i < kFoldersNamed; ++i) {
                const qsizetype times = looked[left.at(i)];
                setAside << QStringLiteral("%1's %2").arg(QString::fromLatin1(name),
                                                          shownPath(left.at(i).isEmpty() ? QByteArray(".") : left.at(i))) +
                        (times > 1 ? QStringLiteral(" (%1 times)").arg(times) : QString());
            }
            if (left.size() > kFoldersNamed)
                setAside << QStringLiteral("%1 other folders of %2's").arg(left.size() - kFoldersNamed)
                                .arg(QString::fromLatin1(name));
            continue;
        }
        const bool keep = oneOf(name, kKept) || (oneOf(name, kXdgHomes) && value.startsWith('/')) ||
            ((oneOf(name, kLanguage) || name == "TZ") && namesNoFile(name, value)) ||
            ((name == "XDG_RUNTIME_DIR" || name == "TMPDIR") && rootsAlone(value));
        if (keep) {
            kept.push_back(entry);
            continue;
        }
        if (namedWhenSetAside(name))
            setAside << shownPath(name);
        if (theLoaders().contains(name))
            usedByTheLoader << shownPath(name);
    }
    for (auto name = repeated.cbegin(); name != repeated.cend(); ++name)
        setAside << QStringLiteral("%1 (named %2 times)").arg(shownPath(name.key())).arg(name.value() + 1);
    for (const QByteArray &name : std::as_const(withoutValue))
        setAside << QStringLiteral("%1 (with no \"=\")").arg(shownPath(name));
    // What is kept becomes the environment, a list of its own; the strings
    // stay where they were (or were made above), for as long as the
    // program runs.
    // The list is held here too: the C library's setenv makes a list of its
    // own the first time it changes an environment it did not make, and
    // this one must not then count as lost.
    static char **keptList = nullptr;
    char **list = static_cast<char **>(std::calloc(kept.size() + 1, sizeof(char *)));
    if (list) {
        std::copy(kept.cbegin(), kept.cend(), list);
        environ = list;
        std::free(keptList);
        keptList = list;
    } else {
        ::clearenv();
        for (char *entry : kept)
            ::putenv(entry);
    }
    std::sort(usedByTheLoader.begin(), usedByTheLoader.end());
    std::sort(setAside.begin(), setAside.end());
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
