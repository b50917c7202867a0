/*
 * Wraps one Xlib connection, kept as an untyped pointer so that the header needs no Xlib. Without
 * a connection, or given window 0, the methods do nothing and return an empty result, so a failed
 * search can be passed straight on. The windows belong to another program and may vanish between
 * two calls; X errors are therefore swallowed and the calls' return values are checked where a
 * result is needed. Focus, pointer and key requests end with XSync, so the server has handled them
 * on return.
 */
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace orvane::test {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

// Xlib's default handler ends the process on an error. This one replaces it for the whole process,
// not just for one connection.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Moves the mask down to bit 0 and stretches the value to 0-255: with mask 0xF800, a field of 16
// gives 16 * 255 / 31 = 131. An empty mask returns early, as the loop would never end on it.
int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

// Depth first, the window before its children. One with the right title that is not viewable is
// passed over, but its children are still searched.
Window search(Display* d, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes a;
        if (match && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = search(d, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

bool XClient::open(const std::string& display) {
    close();
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d) return false;
    XSetErrorHandler(ignore_x_error);
    display_ = d;
    return true;
}

void XClient::close() {
    if (display_) XCloseDisplay(dpy(display_));
    display_ = nullptr;
}

bool XClient::has_xtest() {
    int event_base, error_base, major, minor;
    return display_ && XTestQueryExtension(dpy(display_), &event_base, &error_base, &major, &minor);
}

unsigned long XClient::find_window(const std::string& title) {
    if (!display_) return 0;
    Display* d = dpy(display_);
    return search(d, DefaultRootWindow(d), title);
}

Picture XClient::grab(unsigned long window) {
    Picture p;
    if (!display_ || !window) return p;
    Display* d = dpy(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return p;
    XImage* image =
        XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    // XGetImage fails for a window that is unmapped or reaches past the screen's edge; the picture
    // then stays empty, as its size is set only afterwards.
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    p.pixels.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long px = XGetPixel(image, x, y);
            p.pixels[static_cast<size_t>(y) * a.width + x] = {channel(px, image->red_mask), channel(px, image->green_mask),
                                                              channel(px, image->blue_mask)};
        }
    XDestroyImage(image);
    return p;
}

void XClient::focus(unsigned long window) {
    if (!display_ || !window) return;
    Display* d = dpy(display_);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XWarpPointer(d, None, window, 0, 0, 0, 0, 8, 8);
    XSync(d, False);
}

void XClient::pointer_to_corner() {
    if (!display_) return;
    Display* d = dpy(display_);
    const int screen = DefaultScreen(d);
    XWarpPointer(d, None, RootWindow(d, screen), 0, 0, 0, 0, DisplayWidth(d, screen) - 1, DisplayHeight(d, screen) - 1);
    XSync(d, False);
}

bool XClient::key(const std::string& name, bool down) {
    if (!display_) return false;
    Display* d = dpy(display_);
    const KeySym sym = XStringToKeysym(name.c_str());
    // A key code names the key, not the character: "a" and "A" give the same one, so the caller
    // must hold Shift itself.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return false;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XSync(d, False);
    return true;
}

void XClient::request_close(unsigned long window) {
    if (!display_ || !window) return;
    Display* d = dpy(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

}  // namespace orvane::test
