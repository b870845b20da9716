/*
 * Talks to the X server through one Xlib connection that the constructor opens, the destructor
 * closes and the methods in between share. Windows are found by walking the root window's children
 * and matching a process id, and the ids found are what the other calls take. Properties, hints
 * and pixels are read back as plain C++ values, while closing and typing are done by sending
 * events. A window may vanish between two calls, so failed requests end in an empty result instead
 * of ending the process.
 */
#include "x_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "../veltogfx/private_display.hpp"

namespace velto::testing {

namespace {
// The header keeps the connection as a void pointer; this gives it back its Xlib type for each
// call.
Display* x(void* display) {
    return static_cast<Display*>(display);
}
}  // namespace

namespace {
// Other tests' windows come and go while this one asks about them; Xlib's default handler would
// end the test at the first question about a window that has just gone.
int ignore_error(Display*, XErrorEvent*) {
    // Xlib ignores this value. Once the handler returns, the failed call itself reports zero or
    // null, which the callers test.
    return 0;
}
}  // namespace

// The comma operator makes the private display's setup run before the connection is opened,
// because XOpenDisplay(nullptr) takes the display's name from the environment. On failure display_
// stays null, so check connected() before calling the other methods.
XConnection::XConnection() : display_((gfx::test::PrivateDisplay::use(), XOpenDisplay(nullptr))) {
    // The handler is set for the whole process, not just for this connection.
    XSetErrorHandler(ignore_error);
}

XConnection::~XConnection() {
    if (display_ != nullptr) XCloseDisplay(x(display_));
}

// Looks only at direct children of the root window, which the server lists from the bottom of the
// stack to the top.
std::vector<XWindowId> XConnection::windows_of(pid_t pid) const {
    std::vector<XWindowId> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x(display_), DefaultRootWindow(x(display_)), &root, &parent, &children,
                   &count) == 0)
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window listed a moment ago may be gone by now, or may not be shown yet; both are
        // skipped.
        if (XGetWindowAttributes(x(display_), children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable)
            continue;
        const std::vector<long> value = cardinals(children[i], "_NET_WM_PID", 1);
        // A window without the property gives an empty list, so the size is tested before the
        // first value.
        if (!value.empty() && value[0] == pid) found.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::string XConnection::title(XWindowId window) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    const Atom utf8 = XInternAtom(x(display_), "UTF8_STRING", False);
    // The length is counted in 32-bit units, so 1024 reads up to 4096 bytes. A property of another
    // type yields zero items, and the older name below is tried.
    if (XGetWindowProperty(x(display_), window, XInternAtom(x(display_), "_NET_WM_NAME", False), 0,
                           1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), items);
    }
    // Xlib can hand back a buffer even when the text was not taken from it, so it is freed outside
    // the branch.
    if (data != nullptr) XFree(data);
    if (!text.empty()) return text;
    char* name = nullptr;
    if (XFetchName(x(display_), window, &name) != 0 && name != nullptr) {
        text = name;
        XFree(name);
    }
    return text;
}

std::optional<SizeHints> XConnection::size_hints(XWindowId window) const {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x(display_), window, &hints, &supplied) == 0) return std::nullopt;
    // The size fields mean something only when their flag is set, so both flags are required.
    if ((hints.flags & PMinSize) == 0 || (hints.flags & PMaxSize) == 0) return std::nullopt;
    return SizeHints{hints.min_width, hints.min_height, hints.max_width, hints.max_height};
}

std::optional<std::pair<long, long>> XConnection::icon_size(XWindowId window) const {
    // The property starts with width and height, followed by the pixels; asking for two values
    // leaves the pixels unread.
    const std::vector<long> head = cardinals(window, "_NET_WM_ICON", 2);
    if (head.size() < 2) return std::nullopt;
    return std::pair{head[0], head[1]};
}

Picture XConnection::capture(XWindowId window) const {
    XRaiseWindow(x(display_), window);
    // Waits until the server has handled the raise; XGetImage reads what is on screen, so a
    // covering window could otherwise end up in the picture.
    XSync(x(display_), False);
    Picture picture;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x(display_), window, &attributes) == 0) return picture;
    XImage* image = XGetImage(x(display_), window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    // The size is filled in only after the image has arrived, so a failed capture is a 0 x 0
    // picture whose at() must not be called.
    if (image == nullptr) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    for (int y = 0; y < attributes.height; ++y) {
        for (int col = 0; col < attributes.width; ++col) {
            const unsigned long value = XGetPixel(image, col, y);
            // Shifts the masked bits down by the mask's trailing zeros: with mask 0x00FF00, the
            // value 0x00AA00 becomes 0xAA. This needs a nonzero mask, and full 0 to 255 values
            // need eight bits per channel.
            auto channel = [value](unsigned long mask) {
                return static_cast<std::uint8_t>((value & mask) >> __builtin_ctzl(mask));
            };
            picture.pixels.push_back(
                {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return picture;
}

void XConnection::request_close(XWindowId window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x(display_), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(x(display_), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(x(display_), window, False, NoEventMask, &event);
    // Nothing here waits for a reply, so without the flush the request could sit in Xlib's buffer
    // while the caller waits for the process to end.
    XFlush(x(display_));
}

void XConnection::press_key(XWindowId window, const char* keysym, bool shifted,
                            std::chrono::milliseconds held) const {
    Display* display = x(display_);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym));
    key.state = shifted ? ShiftMask : 0;
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    if (held.count() > 0) {
        // Sends the press before sleeping; left in the buffer, it would reach the program together
        // with the release and the key would not seem held.
        XFlush(display);
        std::this_thread::sleep_for(held);
    }
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display);
}

std::vector<long> XConnection::cardinals(XWindowId window, const char* property, long count) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    const Atom atom = XInternAtom(x(display_), property, False);
    if (XGetWindowProperty(x(display_), window, atom, 0, count, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib returns format 32 data as an array of long, even where long has 64 bits, so the
        // items are read as longs and not as 32-bit integers.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data != nullptr) XFree(data);
    return values;
}

}  // namespace velto::testing
