// Kept apart from every other source: Xlib's macros (None, Bool, Status, ...) clash with Qt, so
// its headers come after Qt's and nothing else is compiled with them.
#include "platform/ui/KeyState.h"

#include "platform/win32/WindowMessages.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Null without an application object, or when Qt runs on another platform plugin such as Wayland;
// both queries below then answer false.
Display* X11Display()
{
    auto* pX11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                    : nullptr;
    return pX11 != nullptr ? pX11->display() : nullptr;
}

KeySym KeySymOf(int vKey)
{
    switch (vKey) {
    case VK_ESCAPE: return XK_Escape;
    case VK_SHIFT: return XK_Shift_L;
    case VK_CONTROL: return XK_Control_L;
    case VK_MENU: return XK_Alt_L;
    case VK_RETURN: return XK_Return;
    default: break;
    }
    // Letter and digit keysyms equal their character codes, and the lowercase one stands for the
    // unshifted key: 'A' (65) becomes 97, XK_a, while '7' stays 55.
    if ((vKey >= 'A' && vKey <= 'Z') || (vKey >= '0' && vKey <= '9'))
        return static_cast<KeySym>(vKey >= 'A' ? vKey - 'A' + 'a' : vKey);
    return NoSymbol;
}

} // namespace

bool CX11KeyStateSource::IsKeyDown(int vKey)
{
    Display* pDisplay = X11Display();
    const KeySym keySym = KeySymOf(vKey);
    if (pDisplay == nullptr || keySym == NoSymbol)
        return false;
    const KeyCode keyCode = XKeysymToKeycode(pDisplay, keySym);
    if (keyCode == 0)
        return false;
    // The server fills 32 bytes with one bit for each of 256 key codes. Key code 38, for example,
    // is bit 6 of byte 4.
    char keys[32] = {};
    XQueryKeymap(pDisplay, keys);
    return (keys[keyCode / 8] & (1 << (keyCode % 8))) != 0;
}

bool CX11KeyStateSource::IsKeyToggled(int vKey)
{
    Display* pDisplay = X11Display();
    if (pDisplay == nullptr)
        return false;
    const char* pszName = vKey == VK_CAPITAL   ? "Caps Lock"
                          : vKey == VK_NUMLOCK ? "Num Lock"
                          : vKey == VK_SCROLL  ? "Scroll Lock"
                                               : nullptr;
    if (pszName == nullptr)
        return false;
    // True asks only for an existing atom, so a name the server doesn't know gives 0 instead of
    // being created there.
    const Atom atom = XInternAtom(pDisplay, pszName, True);
    if (atom == 0)
        return false;
    int bOn = 0;
    // Fails when the keyboard has no indicator of that name; the null arguments are results not
    // needed here.
    if (!XkbGetNamedIndicator(pDisplay, atom, nullptr, &bOn, nullptr, nullptr))
        return false;
    return bOn != 0;
}
