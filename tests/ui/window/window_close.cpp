/*
 * Finds every window on the default display whose _NET_WM_PID property holds `pid`, walking the
 * whole window tree depth-first from the root, and sends each match a WM_PROTOCOLS client message
 * that names WM_DELETE_WINDOW. The walk checks nested windows too, not only the root's direct
 * children, and all of it uses one display connection that is closed before returning.
 */
#include "window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace zu::test {
namespace {

// The top-level windows of process `pid` (by _NET_WM_PID) under `window`.
void windows_of(Display* display, Window window, pid_t pid, std::vector<Window>& found) {
  // With only_if_exists set, the atom is None when no client has set _NET_WM_PID yet; the property
  // check is then skipped, but the children are still walked.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) found.push_back(window);
      XFree(data);
    }
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n) == 0) return;
  for (unsigned int i = 0; i < n; ++i) windows_of(display, children[i], pid, found);
  if (children != nullptr) XFree(children);
}

}  // namespace

bool close_windows_of(pid_t pid) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  std::vector<Window> found;
  windows_of(display, DefaultRootWindow(display), pid, found);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  for (const Window w : found) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
  }
  // Closing the display flushes the queued events, so they are sent before the function returns.
  XCloseDisplay(display);
  return !found.empty();
}

}  // namespace zu::test
