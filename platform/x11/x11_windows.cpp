#include "platform/x11/x11_windows.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/errors.h"

namespace kestrow::x11 {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// A request's reply, or nothing where the server answered with an error
// (the window is gone): the error is freed, never queued as an event.
template <typename T, typename Cookie>
Reply<T> Answer(xcb_connection_t* c, T* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  T* reply = read(c, cookie, &error);
  std::free(error);
  return Reply<T>(reply);
}

Reply<xcb_get_property_reply_t> PropertyAnswer(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return Answer(c, xcb_get_property_reply, cookie);
}

// Up to 1 KiB of a property, of any type.
xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, std::uint32_t window, std::uint32_t atom) {
  return xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
}

bool Has(const xcb_get_property_reply_t* p) { return p != nullptr && p->type != XCB_NONE; }

std::string Text(const xcb_get_property_reply_t* p) {
  if (!Has(p) || p->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(p)),
                     static_cast<std::size_t>(xcb_get_property_value_length(p)));
}

std::vector<std::uint32_t> Numbers(const xcb_get_property_reply_t* p) {
  if (!Has(p) || p->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
  return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(p) / 4);
}

std::uint32_t First(const xcb_get_property_reply_t* p) {
  const std::vector<std::uint32_t> values = Numbers(p);
  return values.empty() ? 0 : values.front();
}

constexpr std::uint32_t kIconicState = 3;  // WM_STATE's state of a minimised client

// XINERAMA, asked without a library of its own: its QueryScreens request
// has no fields, and its reply lists the screens.
xcb_extension_t xinerama = {"XINERAMA", 0};
constexpr std::uint8_t kXineramaQueryScreens = 5;

void Nap(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// The program file a process runs, as the device and the inode it lies at.
bool ProgramFile(const std::string& exe, dev_t& device, ino_t& inode) {
  struct stat s {};
  if (stat(exe.c_str(), &s) != 0) return false;
  device = s.st_dev;
  inode = s.st_ino;
  return true;
}

}  // namespace

X11DesktopWindows::X11DesktopWindows(const char* displayName) {
  int screenNumber = 0;
  connection_ = xcb_connect(displayName, &screenNumber);
  if (xcb_connection_has_error(connection_) != 0) {
    xcb_disconnect(connection_);
    const char* name = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    throw Exception(std::string("Cannot open the X display") + (name != nullptr ? " \"" + std::string(name) + "\"" : "") +
                    " to look at its windows.");
  }
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
  root_ = screen.data->root;

  const char* names[] = {"WM_STATE", "WM_WINDOW_ROLE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_ACTIVE_WINDOW",
                         "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK",
                         // The window types, the dialog's first.
                         "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP",
                         "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
                         "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
                         "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                         "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"};
  constexpr std::size_t kTypesFrom = 7;
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const char* name : names)
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
  std::vector<std::uint32_t> atoms;
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    const Reply<xcb_intern_atom_reply_t> reply = Answer(connection_, xcb_intern_atom_reply, cookie);
    atoms.push_back(reply ? reply->atom : XCB_NONE);
  }
  wmState_ = atoms[0];
  wmWindowRole_ = atoms[1];
  netWmPid_ = atoms[2];
  netWmWindowType_ = atoms[3];
  netActiveWindow_ = atoms[4];
  netSupported_ = atoms[5];
  netSupportingWmCheck_ = atoms[6];
  typeDialog_ = atoms[kTypesFrom];
  windowTypes_.assign(atoms.begin() + kTypesFrom, atoms.end());

  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) host_ = host;
}

X11DesktopWindows::~X11DesktopWindows() { xcb_disconnect(connection_); }

// The errors of requests that wait for no reply (a focus set on a window
// that went) come as events; nothing else does, as no events are selected.
void X11DesktopWindows::Drain() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
}

// This process, or another one on this machine running the same program
// file: another Kestrow's windows (its window beside a --record) are no
// more the person's than this one's.
bool X11DesktopWindows::OwnProcess(std::uint32_t pid, const std::string& machine) const {
  if (pid == 0 || host_.empty() || machine != host_) return false;
  if (pid == static_cast<std::uint32_t>(getpid())) return true;
  dev_t device = 0, ownDevice = 0;
  ino_t inode = 0, ownInode = 0;
  return ProgramFile("/proc/" + std::to_string(pid) + "/exe", device, inode) &&
         ProgramFile("/proc/self/exe", ownDevice, ownInode) && device == ownDevice && inode == ownInode;
}

// The facts of windows not known yet, all asked for at once; a window that
// is gone gets none.
void X11DesktopWindows::ReadFacts(const std::vector<XWindow>& windows) {
  struct Asked {
    XWindow window;
    xcb_get_property_cookie_t wmClass, role, transient, type, pid, machine;
  };
  std::vector<Asked> asked;
  for (XWindow w : windows) {
    if (facts_.count(w) != 0 || std::any_of(asked.begin(), asked.end(), [&](const Asked& a) { return a.window == w; }))
      continue;
    asked.push_back({w, AskProperty(connection_, w, XCB_ATOM_WM_CLASS), AskProperty(connection_, w, wmWindowRole_),
                     AskProperty(connection_, w, XCB_ATOM_WM_TRANSIENT_FOR),
                     AskProperty(connection_, w, netWmWindowType_), AskProperty(connection_, w, netWmPid_),
                     AskProperty(connection_, w, XCB_ATOM_WM_CLIENT_MACHINE)});
  }
  for (const Asked& a : asked) {
    const auto wmClass = PropertyAnswer(connection_, a.wmClass), role = PropertyAnswer(connection_, a.role),
               transient = PropertyAnswer(connection_, a.transient), type = PropertyAnswer(connection_, a.type),
               pid = PropertyAnswer(connection_, a.pid), machine = PropertyAnswer(connection_, a.machine);
    if (!wmClass) continue;  // gone
    Facts facts;
    facts.named = Has(wmClass.get());
    // "instance\0class\0"
    const std::string names = Text(wmClass.get());
    const std::size_t end = names.find('\0');
    facts.program = names.substr(0, end);
    if (end != std::string::npos) facts.className = names.substr(end + 1, names.find('\0', end + 1) - end - 1);
    facts.role = Text(role.get());
    facts.role = facts.role.substr(0, facts.role.find('\0'));
    // A transient window is a dialog of the window it names (or of its
    // program's group, where it names the root); else the first type the
    // window names that is one of the known ones decides.
    facts.dialog = Has(transient.get()) && transient->type == XCB_ATOM_WINDOW;
    facts.transientFor = First(transient.get());
    for (std::uint32_t t : Numbers(type.get()))
      if (std::find(windowTypes_.begin(), windowTypes_.end(), t) != windowTypes_.end()) {
        facts.dialog = facts.dialog || t == typeDialog_;
        break;
      }
    std::string host = Text(machine.get());
    host = host.substr(0, host.find('\0'));
    facts.own = OwnProcess(First(pid.get()), host);
    facts_[a.window] = std::move(facts);
  }
}

std::map<X11DesktopWindows::XWindow, X11DesktopWindows::Facts>::iterator X11DesktopWindows::FactsOf(XWindow window) {
  ReadFacts({window});
  return facts_.find(window);
}

// The client a manager's frame holds carries the manager's WM_STATE; a
// few levels down at most (a frame, the part that holds the client, the
// client). Without a manager no window has WM_STATE, and the top-level
// window with WM_CLASS is the client itself. Each level is one round trip:
// the properties of all its windows and their children asked for together.
X11DesktopWindows::TopLevel X11DesktopWindows::SearchClient(XWindow top) {
  TopLevel found;
  const xcb_get_property_cookie_t topClass = AskProperty(connection_, top, XCB_ATOM_WM_CLASS);
  std::vector<XWindow> level{top};
  for (int depth = 0; depth <= 3 && !level.empty() && found.client == 0; ++depth) {
    std::vector<xcb_get_property_cookie_t> states;
    std::vector<xcb_query_tree_cookie_t> trees;
    for (XWindow w : level) {
      states.push_back(xcb_get_property(connection_, 0, w, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
      if (depth < 3) trees.push_back(xcb_query_tree(connection_, w));
    }
    std::vector<XWindow> next;
    for (std::size_t i = 0; i < level.size(); ++i) {
      const Reply<xcb_get_property_reply_t> state = PropertyAnswer(connection_, states[i]);
      if (found.client == 0 && Has(state.get())) {
        found.client = level[i];
        found.managed = true;
      }
      if (i >= trees.size()) continue;
      const Reply<xcb_query_tree_reply_t> tree = Answer(connection_, xcb_query_tree_reply, trees[i]);
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    level = std::move(next);
  }
  const Reply<xcb_get_property_reply_t> wmClass = PropertyAnswer(connection_, topClass);
  if (found.client == 0 && Has(wmClass.get())) found.client = top;
  return found;
}

// Too many windows met without a look at the whole desktop (a recording
// asks only for single windows): the long gone ones are forgotten with the
// rest, and looked up again when met.
void X11DesktopWindows::Forget(std::size_t limit) {
  if (tops_.size() <= limit && facts_.size() <= limit) return;
  tops_.clear();
  facts_.clear();
}

// The entry of a top-level window, looked up where it is not known yet
// (and where no client was found, again after a second: a manager frames
// a window before it puts the client in). `overrideRedirect`: the window's
// attribute where already read (-1: not read).
const X11DesktopWindows::TopLevel* X11DesktopWindows::Lookup(XWindow top, int overrideRedirect) {
  const auto now = std::chrono::steady_clock::now();
  if (const auto known = tops_.find(top); known != tops_.end()) {
    if (known->second.client != 0 || now - known->second.searched < std::chrono::seconds(1)) return &known->second;
    tops_.erase(known);
  }
  Forget(1024);
  if (overrideRedirect < 0) {
    const auto attributes =
        Answer(connection_, xcb_get_window_attributes_reply, xcb_get_window_attributes(connection_, top));
    if (!attributes) return nullptr;  // gone
    overrideRedirect = attributes->override_redirect;
  }
  TopLevel entry;
  if (overrideRedirect != 0) {
    entry.popup = true;
    entry.client = top;
  } else {
    entry = SearchClient(top);
  }
  entry.searched = now;
  return &(tops_[top] = entry);
}

X11DesktopWindows::XWindow X11DesktopWindows::TopLevelOf(XWindow window) {
  for (int depth = 0; depth < 32 && window != XCB_NONE && window != root_; ++depth) {
    const auto tree = Answer(connection_, xcb_query_tree_reply, xcb_query_tree(connection_, window));
    if (!tree) return 0;
    if (tree->parent == root_) return window;
    window = tree->parent;
  }
  return 0;
}

// Where the keys go: the window with the input focus (a client met before
// is known at once; else climbed up to its top-level window and down to that
// one's client: a manager may hold the focus on its frame, a program on a
// child of its own). Where that finds none, the window the manager calls
// active.
X11DesktopWindows::XWindow X11DesktopWindows::FocusedClient(XWindow focus) {
  if (focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != root_) {
    if (facts_.count(focus) != 0) return focus;
    if (const XWindow top = TopLevelOf(focus); top != 0)
      if (const TopLevel* entry = Lookup(top); entry != nullptr && entry->client != 0) return entry->client;
  }
  const auto active = PropertyAnswer(connection_, xcb_get_property(connection_, 0, root_, netActiveWindow_,
                                                                   XCB_ATOM_WINDOW, 0, 1));
  const XWindow window = First(active.get());
  if (window == 0) return 0;
  const auto facts = FactsOf(window);
  return facts != facts_.end() && facts->second.named ? window : 0;
}

// Where windows' client areas are on the desktop and how large, all asked
// for at once.
std::vector<X11DesktopWindows::Place> X11DesktopWindows::Places(const std::vector<XWindow>& windows) {
  std::vector<xcb_translate_coordinates_cookie_t> corners;
  std::vector<xcb_get_geometry_cookie_t> sizes;
  for (XWindow w : windows) {
    corners.push_back(xcb_translate_coordinates(connection_, w, root_, 0, 0));
    sizes.push_back(xcb_get_geometry(connection_, w));
  }
  std::vector<Place> places(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto corner = Answer(connection_, xcb_translate_coordinates_reply, corners[i]);
    const auto size = Answer(connection_, xcb_get_geometry_reply, sizes[i]);
    if (!corner || !size) continue;
    places[i] = {true, corner->dst_x, corner->dst_y, size->width, size->height};
  }
  return places;
}

std::optional<TDesktopWindow> X11DesktopWindows::Describe(XWindow top, const TopLevel& entry, const Place& place) {
  if (!place.there) return std::nullopt;
  auto facts = FactsOf(entry.client);
  if (facts == facts_.end()) return std::nullopt;
  if (!facts->second.named && !entry.popup) return std::nullopt;
  TDesktopWindow window;
  window.handle = entry.popup ? top : entry.client;
  window.popup = entry.popup;
  window.x = place.x;
  window.y = place.y;
  window.width = place.width;
  window.height = place.height;
  // A menu that names no program is its window's: the names of the window
  // it is transient for, and whether that one is the program's own.
  if (entry.popup && !facts->second.named && facts->second.transientFor != 0) {
    const auto parent = FactsOf(facts->second.transientFor);
    if (parent != facts_.end() && parent->second.named) {
      window.program = parent->second.program;
      window.className = parent->second.className;
      window.own = parent->second.own || facts->second.own;
      return window;
    }
  }
  window.program = facts->second.program;
  window.className = facts->second.className;
  window.own = facts->second.own;
  if (!entry.popup) {
    window.role = facts->second.role;
    window.dialog = facts->second.dialog;
  } else if (facts->second.transientFor != 0 && !window.own) {
    const auto parent = FactsOf(facts->second.transientFor);
    window.own = parent != facts_.end() && parent->second.own;
  }
  return window;
}

// The window a top-level window shows; a client found earlier that is gone
// now (its frame stays a moment longer) is looked for again.
std::optional<TDesktopWindow> X11DesktopWindows::DescribeTopLevel(XWindow top) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const TopLevel* entry = Lookup(top);
    if (entry == nullptr || entry->client == 0) return std::nullopt;
    const TopLevel copy = *entry;
    const Place place = Places({copy.client})[0];
    if (place.there) return Describe(top, copy, place);
    facts_.erase(copy.client);
    tops_.erase(top);
  }
  return std::nullopt;
}

std::optional<TDesktopWindow> X11DesktopWindows::WindowAt(std::int32_t x, std::int32_t y) {
  Drain();
  if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return std::nullopt;  // beyond X's coordinates
  const auto at = xcb_translate_coordinates(connection_, root_, root_, static_cast<std::int16_t>(x),
                                            static_cast<std::int16_t>(y));
  const auto focusCookie = xcb_get_input_focus(connection_);
  const auto there = Answer(connection_, xcb_translate_coordinates_reply, at);
  const auto focus = Answer(connection_, xcb_get_input_focus_reply, focusCookie);
  if (!there || there->child == XCB_NONE) return std::nullopt;
  std::optional<TDesktopWindow> window = DescribeTopLevel(there->child);
  if (window && focus) window->active = !window->popup && window->handle == FocusedClient(focus->focus);
  return window;
}

std::optional<TDesktopWindow> X11DesktopWindows::FocusedWindow() {
  Drain();
  const auto focus = Answer(connection_, xcb_get_input_focus_reply, xcb_get_input_focus(connection_));
  if (!focus) return std::nullopt;
  XWindow window = FocusedClient(focus->focus);
  if (window == 0) return std::nullopt;
  // Known as a client or a popup; else (the manager's active window) it is
  // a client of its own.
  TopLevel entry;
  entry.client = window;
  for (const auto& [top, known] : tops_)
    if (known.client == window) entry = known;
  std::optional<TDesktopWindow> described = Describe(window, entry, Places({window})[0]);
  if (described) described->active = true;
  return described;
}

std::vector<TDesktopWindow> X11DesktopWindows::VisibleWindows() {
  Drain();
  const auto treeCookie = xcb_query_tree(connection_, root_);
  const auto focusCookie = xcb_get_input_focus(connection_);
  const auto rootCookie = xcb_get_geometry(connection_, root_);
  const auto tree = Answer(connection_, xcb_query_tree_reply, treeCookie);
  const auto focus = Answer(connection_, xcb_get_input_focus_reply, focusCookie);
  const auto rootSize = Answer(connection_, xcb_get_geometry_reply, rootCookie);
  std::vector<TDesktopWindow> windows;
  if (!tree || !rootSize) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const std::vector<XWindow> stack(children, children + xcb_query_tree_children_length(tree.get()));  // the bottom first

  // Frames that went away take their entries with them, and clients that
  // are no frame's any more their facts.
  const std::set<XWindow> present(stack.begin(), stack.end());
  std::erase_if(tops_, [&](const auto& entry) { return present.count(entry.first) == 0; });
  std::set<XWindow> clients;
  for (const auto& [top, entry] : tops_) clients.insert(entry.client);
  std::erase_if(facts_, [&](const auto& entry) { return clients.count(entry.first) == 0; });

  std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
  std::vector<xcb_get_geometry_cookie_t> frameCookies;
  for (XWindow w : stack) {
    attributeCookies.push_back(xcb_get_window_attributes(connection_, w));
    frameCookies.push_back(xcb_get_geometry(connection_, w));
  }
  // The top-level windows that may show a client, the topmost first: the
  // mapped ones, and the unmapped frames of managed clients (minimised, or
  // withdrawn: WM_STATE tells).
  struct Candidate {
    XWindow top;
    TopLevel entry;
    bool viewable;
    Place frame;
  };
  std::vector<Candidate> candidates;
  std::vector<Candidate> all(stack.size());
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const auto attributes = Answer(connection_, xcb_get_window_attributes_reply, attributeCookies[i]);
    const auto frame = Answer(connection_, xcb_get_geometry_reply, frameCookies[i]);
    if (!attributes || !frame || attributes->override_redirect != 0) continue;
    const int border = 2 * frame->border_width;
    all[i] = {stack[i], {}, attributes->map_state == XCB_MAP_STATE_VIEWABLE,
              {true, frame->x, frame->y, frame->width + border, frame->height + border}};
  }
  for (std::size_t n = stack.size(); n-- > 0;) {
    if (!all[n].frame.there) continue;
    const TopLevel* entry = Lookup(stack[n], 0);
    if (entry == nullptr || entry->client == 0 || (!all[n].viewable && !entry->managed)) continue;
    all[n].entry = *entry;
    candidates.push_back(all[n]);
  }

  std::vector<XWindow> clientsAsked;
  for (const Candidate& c : candidates) clientsAsked.push_back(c.entry.client);
  ReadFacts(clientsAsked);
  std::vector<xcb_get_property_cookie_t> stateCookies;
  for (const Candidate& c : candidates)
    stateCookies.push_back(xcb_get_property(connection_, 0, c.entry.client, wmState_, wmState_, 0, 1));
  const std::vector<Place> places = Places(clientsAsked);
  std::vector<TDesktopWindow> minimised;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const auto state = PropertyAnswer(connection_, stateCookies[i]);
    const bool iconic = First(state.get()) == kIconicState;
    // A manager may animate a window it minimises or shows again, its frame
    // mapped but shrunk away from the client: until the frame holds the
    // client again, it counts as minimised, and its place as unknown.
    const Place& p = places[i];
    const bool held = p.there && p.x >= c.frame.x && p.y >= c.frame.y && p.x + p.width <= c.frame.x + c.frame.width &&
                      p.y + p.height <= c.frame.y + c.frame.height;
    const bool shown = c.viewable && held;
    if (!shown && !(c.entry.managed && (c.viewable || iconic))) continue;  // withdrawn
    // Off the screen: what a manager keeps out of sight (its check window).
    if (shown && (c.frame.x + c.frame.width <= 0 || c.frame.y + c.frame.height <= 0 || c.frame.x >= rootSize->width ||
                  c.frame.y >= rootSize->height))
      continue;
    std::optional<TDesktopWindow> window = Describe(c.top, c.entry, p);
    if (!window) continue;
    window->minimised = !shown;
    (window->minimised ? minimised : windows).push_back(std::move(*window));
  }
  const XWindow focused = focus ? FocusedClient(focus->focus) : 0;
  windows.insert(windows.end(), minimised.begin(), minimised.end());
  for (TDesktopWindow& w : windows) w.active = w.handle == focused;
  return windows;
}

// A manager that names _NET_ACTIVE_WINDOW among what it supports, and is
// still running (its check window is there).
bool X11DesktopWindows::ManagerTakesActivation() {
  const auto check = PropertyAnswer(connection_, xcb_get_property(connection_, 0, root_, netSupportingWmCheck_,
                                                                  XCB_ATOM_WINDOW, 0, 1));
  const XWindow window = First(check.get());
  if (window == 0) return false;
  const auto again = PropertyAnswer(connection_, xcb_get_property(connection_, 0, window, netSupportingWmCheck_,
                                                                  XCB_ATOM_WINDOW, 0, 1));
  if (First(again.get()) != window) return false;
  const auto supported = PropertyAnswer(connection_, xcb_get_property(connection_, 0, root_, netSupported_,
                                                                      XCB_ATOM_ATOM, 0, 4096));
  const std::vector<std::uint32_t> atoms = Numbers(supported.get());
  return std::find(atoms.begin(), atoms.end(), netActiveWindow_) != atoms.end();
}

bool X11DesktopWindows::Activate(const TDesktopWindow& window) {
  Drain();
  if (window.popup) return false;
  const auto client = static_cast<XWindow>(window.handle);
  // Shown again: mapped, and its frame holds it (no longer animated).
  auto shown = [&] {
    const auto attributes =
        Answer(connection_, xcb_get_window_attributes_reply, xcb_get_window_attributes(connection_, client));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    const XWindow top = TopLevelOf(client);
    if (top == 0) return false;
    const std::vector<Place> places = Places({client, top});
    const Place &p = places[0], &f = places[1];
    return p.there && f.there && p.x >= f.x && p.y >= f.y && p.x + p.width <= f.x + f.width &&
           p.y + p.height <= f.y + f.height;
  };
  // Mapping a minimised client asks for it to be shown again (the manager
  // restores it; without one it is simply mapped).
  auto setFocus = [&] {
    if (window.minimised) xcb_map_window(connection_, client);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, client, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, client, XCB_CURRENT_TIME);
    xcb_flush(connection_);
  };
  const bool throughManager = ManagerTakesActivation();
  if (throughManager) {
    // Source 2: a pager, which a manager obeys without weighing whether the
    // program may take the focus.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = client;
    event.type = netActiveWindow_;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, client, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_);
  } else {
    setFocus();
  }
  const int limit = window.minimised ? 500 : 200;
  for (int waited = 0; waited <= limit; waited += 10) {
    const auto focus = Answer(connection_, xcb_get_input_focus_reply, xcb_get_input_focus(connection_));
    const bool focused = focus && FocusedClient(focus->focus) == client;
    const bool there = !window.minimised || shown();
    if (focused && there) return true;
    // A manager that did not act within 100 ms: the focus is set as
    // without one. Without one, the focus goes to a minimised window once
    // it is mapped.
    if ((throughManager && waited == 100) || (!throughManager && !focused && there && waited > 0)) setFocus();
    Nap(10);
  }
  Drain();
  return false;
}

bool X11DesktopWindows::OnScreen(std::int32_t x, std::int32_t y) {
  Drain();
  const auto rootCookie = xcb_get_geometry(connection_, root_);
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xinerama);
  unsigned sequence = 0;
  if (extension != nullptr && extension->present != 0) {
    struct {
      std::uint8_t major, minor;
      std::uint16_t length;
    } request{};
    iovec parts[4] = {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t protocol{1, &xinerama, kXineramaQueryScreens, 0};
    sequence = xcb_send_request(connection_, XCB_REQUEST_CHECKED, parts + 2, &protocol);
  }
  const auto rootSize = Answer(connection_, xcb_get_geometry_reply, rootCookie);
  if (sequence != 0) {
    xcb_generic_error_t* error = nullptr;
    const Reply<std::uint8_t> reply(static_cast<std::uint8_t*>(xcb_wait_for_reply(connection_, sequence, &error)));
    std::free(error);
    if (reply) {
      // 32 bytes: the reply's head, the number of screens at byte 8; then
      // each screen: x, y (signed), width, height, 16 bits each.
      std::uint32_t length = 0, count = 0;
      std::memcpy(&length, reply.get() + 4, 4);
      std::memcpy(&count, reply.get() + 8, 4);
      count = std::min(count, length / 2);
      for (std::uint32_t i = 0; i < count; ++i) {
        std::int16_t sx = 0, sy = 0;
        std::uint16_t width = 0, height = 0;
        const std::uint8_t* screen = reply.get() + 32 + 8 * i;
        std::memcpy(&sx, screen, 2);
        std::memcpy(&sy, screen + 2, 2);
        std::memcpy(&width, screen + 4, 2);
        std::memcpy(&height, screen + 6, 2);
        if (x >= sx && y >= sy && x < sx + width && y < sy + height) return true;
      }
      if (count > 0) return false;
    }
  }
  return rootSize && x >= 0 && y >= 0 && x < rootSize->width && y < rootSize->height;
}

}  // namespace kestrow::x11
