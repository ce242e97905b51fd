/*
 * Names computer keys by the symbol their keycode carries in the desktop's keyboard layout, read
 * through xkbcommon. The layout is read lazily on first use and again only on RefreshKeyCapNames.
 * Each name is cached in s_names, which is cleared on every read. KeyCapNamesOf combines these
 * names with KeyMap::codesPlaying to label the piano keys.
 */
#include "input/keymap.h"

#include <QGuiApplication>
#include <QHash>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// These let unique_ptr release context and keymap through xkbcommon's reference counting.
struct ContextDeleter
{
    void operator()(xkb_context *c) const { xkb_context_unref(c); }
};
struct KeymapDeleter
{
    void operator()(xkb_keymap *k) const { xkb_keymap_unref(k); }
};

std::unique_ptr<xkb_keymap, KeymapDeleter> s_keymap;
// Set before the read, so a failed read is not retried on every call; only RefreshKeyCapNames
// reads again.
bool s_read = false;
QHash<KeyCode, QString> s_names;

// The layout the X server uses; elsewhere (Wayland, no display) the one the
// XKB_DEFAULT_* variables name, or xkbcommon's own default (us).
xkb_keymap *desktopKeymap(xkb_context *context)
{
    // nativeInterface gives null when the application does not run on X11; qGuiApp is null before
    // the application object exists.
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t *connection = x11->connection();
        // The XKB extension has to be set up on the connection before the core keyboard's keymap
        // can be asked for.
        if (connection
            && xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                           XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
            if (device >= 0) {
                if (xkb_keymap *keymap =
                        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS))
                    return keymap;
            }
        }
    }
    // Null names make xkbcommon take its defaults from the environment or its built-in ones.
    return xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

void readLayout()
{
    s_read = true;
    s_names.clear();
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context)
        return;
    // Only critical messages are logged, which keeps xkbcommon's warnings out of the output.
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    s_keymap.reset(desktopKeymap(context.get()));
}

QString nameOfSymbol(xkb_keysym_t sym)
{
    // The arrow keys get arrow glyphs, since their keysym names would be words.
    switch (sym) {
    case XKB_KEY_Left:
        return QStringLiteral("←");
    case XKB_KEY_Right:
        return QStringLiteral("→");
    case XKB_KEY_Up:
        return QStringLiteral("↑");
    case XKB_KEY_Down:
        return QStringLiteral("↓");
    default:
        break;
    }
    const std::uint32_t ch = xkb_keysym_to_utf32(sym);
    // Printable characters are upper-cased, so "z" becomes "Z". Space, control characters and DEL
    // fall through to the keysym name, such as "Tab".
    if (ch > 32 && ch != 127)
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&ch), 1).toUpper();
    char name[64] = {};
    if (xkb_keysym_get_name(sym, name, sizeof name) > 0)
        return QString::fromLatin1(name);
    return {};
}

} // namespace

QString KeyCapName(KeyCode code)
{
    if (!s_read)
        readLayout();
    const auto known = s_names.constFind(code);
    if (known != s_names.constEnd())
        return *known;
    QString name;
    if (s_keymap) {
        const xkb_keysym_t *syms = nullptr;
        // Layout 0 at level 0 gives the first layout's unshifted symbol.
        if (xkb_keymap_key_get_syms_by_level(s_keymap.get(), code, 0, 0, &syms) > 0)
            name = nameOfSymbol(syms[0]);
    }
    if (name.isEmpty())
        name = QStringLiteral("#%1").arg(code);
    s_names.insert(code, name);
    return name;
}

void RefreshKeyCapNames()
{
    readLayout();
}

QStringList KeyCapNamesOf(const KeyMap &map, int key)
{
    QStringList names;
    // codesPlaying applies the current octave shift, so the labels move across the piano with each
    // shift.
    for (KeyCode code : map.codesPlaying(key))
        names << KeyCapName(code);
    return names;
}
