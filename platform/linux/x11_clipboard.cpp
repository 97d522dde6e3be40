/*
 * Serves an X11 clipboard from a thread of its own: it fetches text from other owners, answers
 * requests for ours and types Ctrl+V through XTest. The public methods wrap their work in a
 * command, send it over a channel, wake the thread and block until a oneshot brings the reply.
 * Worker::run() takes turns between commands and X events, and a command that has to wait for an
 * event does so in wait_for(), which goes on answering other clients. Once start() has handed the
 * worker over, the display is used on that thread alone.
 */
#include "platform/linux/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "core/util/log.h"
#include "core/util/oneshot.h"
#include "core/util/thread.h"
#include "platform/linux/wakeup.h"
#include "platform/linux/x11_connection.h"

namespace vorla {
namespace {

constinit TargetLogger paste_log{"vorla_platform::linux::paste"};

// How often a wait looks at the clock while the server is quiet.
constexpr int kPollSliceMs = 10;

// A window property, taken (read and deleted) by its receiver.
struct Property {
  // None when the property did not exist. read_text() also uses the type to tell plain text from
  // the start of an incremental transfer.
  Atom type = None;
  std::string bytes;  // for 8-bit properties
};

}  // namespace

// Everything that touches the display, on the clipboard thread.
class X11Clipboard::Worker {
 public:
  static Result<std::unique_ptr<Worker>> create(std::unique_ptr<X11Connection> x,
                                                Receiver<Command> commands,
                                                std::shared_ptr<Wakeup> wakeup, Clock& clock,
                                                SyntheticKeyLedger& ledger);

  // Serves commands and selection requests until stopped or the display goes away.
  void run();
  // Called from within a command, thus on the worker's own thread, which is why a plain bool is
  // enough.
  void stop() { stopping_ = true; }

  Result<std::optional<std::string>> read_text();
  Result<void> write_text(std::string text);
  Result<void> send_paste_keystroke();

 private:
  Worker(std::unique_ptr<X11Connection> x, Receiver<Command> commands,
         std::shared_ptr<Wakeup> wakeup, Clock& clock, SyntheticKeyLedger& ledger);

  Display* display() const { return x_->display(); }
  void dispatch(const XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  // Waits for an event that `wanted` accepts, serving every other one meanwhile. Empty
  // once `deadline` has passed on the clock, or when the display has gone away.
  std::optional<XEvent> wait_for(const std::function<bool(const XEvent&)>& wanted,
                                 Clock::Instant deadline);
  Result<std::string> read_incrementally(Clock::Instant deadline);
  Result<Property> take_property();
  Result<Time> server_time();
  Error no_answer(std::string_view what) const;

  std::unique_ptr<X11Connection> x_;
  Receiver<Command> commands_;
  std::shared_ptr<Wakeup> wakeup_;
  Clock& clock_;
  SyntheticKeyLedger& ledger_;
  Window window_;
  Atom clipboard_;
  Atom utf8_string_;
  Atom targets_;
  Atom incr_;
  Atom transfer_;   // where owners put what we asked for
  Atom timestamp_;  // touched to learn the server's time
  bool has_xtest_;
  // The most text that fits in one XChangeProperty request, since answer() sends the text in one
  // go.
  std::size_t max_text_bytes_;
  // What we offer while we own the selection.
  std::optional<std::string> owned_text_;
  bool stopping_ = false;
};

// Members are initialised in the order of their declaration, and x_ has to stay first: display(),
// root() and atom() all go through it.
X11Clipboard::Worker::Worker(std::unique_ptr<X11Connection> x, Receiver<Command> commands,
                             std::shared_ptr<Wakeup> wakeup, Clock& clock,
                             SyntheticKeyLedger& ledger)
    : x_(std::move(x)),
      commands_(std::move(commands)),
      wakeup_(std::move(wakeup)),
      clock_(clock),
      ledger_(ledger),
      window_(XCreateSimpleWindow(display(), x_->root(), 0, 0, 1, 1, 0, 0, 0)),
      clipboard_(x_->atom("CLIPBOARD")),
      utf8_string_(x_->atom("UTF8_STRING")),
      targets_(x_->atom("TARGETS")),
      incr_(x_->atom("INCR")),
      transfer_(x_->atom("VORLA_CLIPBOARD")),
      timestamp_(x_->atom("VORLA_TIMESTAMP")) {
  int event_base, error_base, major, minor;
  has_xtest_ = XTestQueryExtension(display(), &event_base, &error_base, &major, &minor);
  // Zero means that the server lacks the big-requests extension, and the ordinary limit applies.
  // Both limits count units of four bytes: 65535 units give 65535 * 4 - 64 = 262076 bytes of text.
  long request_units = XExtendedMaxRequestSize(display());
  if (request_units == 0)
    request_units = XMaxRequestSize(display());
  // Room for the request's own header.
  max_text_bytes_ = static_cast<std::size_t>(request_units) * 4 - 64;
  // server_time() and read_incrementally() both wait for PropertyNotify on this window; without
  // the mask they would run into their deadlines.
  XSelectInput(display(), window_, PropertyChangeMask);
}

Result<std::unique_ptr<X11Clipboard::Worker>> X11Clipboard::Worker::create(
    std::unique_ptr<X11Connection> x, Receiver<Command> commands, std::shared_ptr<Wakeup> wakeup,
    Clock& clock, SyntheticKeyLedger& ledger) {
  std::unique_ptr<Worker> worker(
      new Worker(std::move(x), std::move(commands), std::move(wakeup), clock, ledger));
  // Xlib buffers requests and errors come back later, so a failed window is looked for here,
  // before the worker is handed out.
  VORLA_TRY(worker->x_->sync("could not create the clipboard window"));
  return worker;
}

void X11Clipboard::Worker::run() {
  while (!stopping_ && !x_->lost()) {
    // Cleared before the queue is drained: a command sent after the drain then still ends the poll
    // below. The other way round, its wake could be swallowed and the command left lying until
    // something else happened.
    wakeup_->clear();
    while (auto command = commands_.try_recv())
      (*command)(this);
    // A command's round trips may have queued events inside Xlib, where poll cannot see
    // them: serve them before sleeping.
    while (XPending(display()) > 0) {
      XEvent event;
      XNextEvent(display(), &event);
      dispatch(event);
    }
    if (stopping_ || x_->lost())
      break;
    // XPending has just returned zero, which also flushed our requests, so the sleep needs no time
    // limit: the server or a wake ends it.
    pollfd ready[] = {{x_->fd(), POLLIN, 0}, {wakeup_->fd(), POLLIN, 0}};
    poll(ready, 2, -1);
  }
  if (x_->lost())
    paste_log->error("the X display has gone away; the clipboard is no longer served");
}

// SelectionClear means that another client has taken the clipboard, so our text is dropped. Other
// kinds of event are ignored.
void X11Clipboard::Worker::dispatch(const XEvent& event) {
  if (event.type == SelectionRequest)
    answer(event.xselectionrequest);
  else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_)
    owned_text_.reset();
}

// Each request gets a SelectionNotify, even a refused one, because the requestor is waiting for
// it. The property is filled in before the notice goes out, so the requestor finds the data in
// place.
void X11Clipboard::Worker::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;  // refused, unless filled below

  // Clients from before ICCCM 2 leave the property out.
  const Atom property = request.property == None ? request.target : request.property;
  if (request.selection == clipboard_ && owned_text_) {
    if (request.target == targets_) {
      const Atom offered[] = {targets_, utf8_string_};
      // Xlib takes 32-bit items as an array of longs, which is what Atom is, so the array can be
      // passed as it stands. The final 2 counts items, not bytes.
      XChangeProperty(display(), request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      reply.property = property;
    } else if (request.target == utf8_string_) {
      // write_text() has already limited the size, so the text fits this single request and the
      // cast to int.
      XChangeProperty(display(), request.requestor, property, utf8_string_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(owned_text_->data()),
                      static_cast<int>(owned_text_->size()));
      reply.property = property;
    }
  }
  XEvent notify;
  notify.xselection = reply;
  XSendEvent(display(), request.requestor, False, NoEventMask, &notify);
  // A requestor may be gone by now; that concerns nobody else.
  if (auto sent = x_->sync("could not answer a clipboard request"); !sent)
    paste_log->debug("{}", sent.error().display());
}

std::optional<XEvent> X11Clipboard::Worker::wait_for(
    const std::function<bool(const XEvent&)>& wanted, Clock::Instant deadline) {
  while (!x_->lost()) {
    while (XPending(display()) > 0) {
      XEvent event;
      XNextEvent(display(), &event);
      // The wanted event goes back to the caller without passing through dispatch().
      if (wanted(event))
        return event;
      dispatch(event);
    }
    // The clock is checked only after the queue has been emptied, so an answer that has already
    // arrived counts even when the deadline has passed.
    if (x_->lost() || clock_.now() >= deadline)
      break;
    pollfd ready{x_->fd(), POLLIN, 0};
    // Only the display is watched here. New commands stay queued until the current one is done, so
    // two of them never overlap.
    poll(&ready, 1, kPollSliceMs);
  }
  return std::nullopt;
}

// Names the reason for an empty result from wait_for(): a lost display comes first, since then the
// time limit need not have passed.
Error X11Clipboard::Worker::no_answer(std::string_view what) const {
  if (x_->lost())
    return Error(std::string(what), Error("the X display has gone away"));
  return Error(std::string(what),
               Error("no answer within " + std::to_string(kAnswerTimeout.count()) + " s"));
}

Result<std::optional<std::string>> X11Clipboard::Worker::read_text() {
  const Window owner = XGetSelectionOwner(display(), clipboard_);
  if (owner == None)
    return std::nullopt;
  // Our own text is at hand, so no transfer through the server is needed.
  if (owner == window_)
    return owned_text_;

  // Each deadline is set before the request that starts the wait goes out.
  auto deadline = clock_.now() + kAnswerTimeout;
  // Clears away what an earlier, abandoned transfer may have left, so that it is not taken for the
  // new answer.
  XDeleteProperty(display(), window_, transfer_);
  XConvertSelection(display(), clipboard_, utf8_string_, transfer_, window_, CurrentTime);
  XFlush(display());
  auto notify = wait_for(
      [&](const XEvent& event) {
        return event.type == SelectionNotify && event.xselection.requestor == window_ &&
               event.xselection.selection == clipboard_;
      },
      deadline);
  if (!notify)
    return std::unexpected(no_answer("the clipboard owner did not send its text"));
  // Refused: the owner has no text, only an image or files, say.
  if (notify->xselection.property == None)
    return std::nullopt;

  deadline = clock_.now() + kAnswerTimeout;
  // In an incremental transfer, the deletion inside take_property() is also what asks the owner
  // for the first piece.
  auto property = VORLA_TRY(take_property());
  if (property.type == incr_)
    return read_incrementally(deadline);
  // The owner answered with something other than the type we asked for, so its bytes are not
  // passed on as text.
  if (property.type != utf8_string_)
    return std::nullopt;
  return std::move(property.bytes);
}

// Large texts come in pieces: each deletion of the property asks for the next, and an
// empty piece ends the transfer.
Result<std::string> X11Clipboard::Worker::read_incrementally(Clock::Instant deadline) {
  std::string text;
  while (true) {
    // The state matters: our own deletion of the property raises a PropertyNotify too, with
    // PropertyDelete, and must not count as a new piece.
    auto piece_ready = wait_for(
        [&](const XEvent& event) {
          return event.type == PropertyNotify && event.xproperty.window == window_ &&
                 event.xproperty.atom == transfer_ && event.xproperty.state == PropertyNewValue;
        },
        deadline);
    if (!piece_ready)
      return std::unexpected(no_answer("the clipboard owner stopped sending its text"));
    // The limit starts afresh for each piece, so a large text may take longer than kAnswerTimeout
    // in total as long as no single gap does.
    deadline = clock_.now() + kAnswerTimeout;
    auto piece = VORLA_TRY(take_property());
    if (piece.bytes.empty())
      return text;
    text += piece.bytes;
  }
}

// Reads the transfer property in as many rounds as it takes and deletes it only after the last
// one, since the deletion may prompt the owner to send more.
Result<Property> X11Clipboard::Worker::take_property() {
  Property property;
  long offset = 0;  // in 32-bit units
  while (true) {
    int format = 0;
    unsigned long count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display(), window_, transfer_, offset, LONG_MAX / 4, False,
                           AnyPropertyType, &property.type, &format, &count, &bytes_after,
                           &data) != Success)
      return fail("could not read the clipboard text");
    // Other formats, such as the 32-bit value that announces an incremental transfer, leave
    // `bytes` empty and hand on only the type.
    if (format == 8)
      property.bytes.append(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (bytes_after == 0 || format != 8)
      break;
    // While bytes remain, a round returns a multiple of four, so the division loses nothing: 400
    // bytes move the offset by 100 units.
    offset += static_cast<long>(count / 4);
  }
  XDeleteProperty(display(), window_, transfer_);
  XFlush(display());
  return property;
}

// Owning a selection needs a real server time, not CurrentTime: touching a property of
// our own window makes the server report one.
Result<Time> X11Clipboard::Worker::server_time() {
  const auto deadline = clock_.now() + kAnswerTimeout;
  // Appending zero bytes leaves the value as it was, yet the server still sends a PropertyNotify
  // with its time.
  XChangeProperty(display(), window_, timestamp_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XFlush(display());
  auto touched = wait_for(
      [&](const XEvent& event) {
        return event.type == PropertyNotify && event.xproperty.window == window_ &&
               event.xproperty.atom == timestamp_;
      },
      deadline);
  if (!touched)
    return std::unexpected(no_answer("the X server did not tell the time"));
  return touched->xproperty.time;
}

Result<void> X11Clipboard::Worker::write_text(std::string text) {
  if (text.size() > max_text_bytes_)
    return fail("the text is too large for the X clipboard (" + std::to_string(text.size()) +
                " bytes)");
  // Fetched before owned_text_ changes: other clients are served during this wait and still get
  // the old text, and a failure here leaves that text in place.
  auto time = VORLA_TRY(server_time());
  owned_text_ = std::move(text);
  XSetSelectionOwner(display(), clipboard_, window_, time);
  // XSetSelectionOwner reports no refusal, and the server ignores a time older than the last
  // change of owner, so the owner is asked for.
  if (XGetSelectionOwner(display(), clipboard_) != window_) {
    owned_text_.reset();
    return fail("the X server did not hand over the clipboard");
  }
  return {};
}

Result<void> X11Clipboard::Worker::send_paste_keystroke() {
  if (!has_xtest_)
    return fail("the X server has no XTest extension");
  const KeyCode control = XKeysymToKeycode(display(), XK_Control_L);
  const KeyCode v = XKeysymToKeycode(display(), XK_v);
  if (control == 0 || v == 0)
    return fail("the keyboard map has no Control or V key");

  const std::pair<KeyCode, bool> keys[] = {
      {control, true}, {v, true}, {v, false}, {control, false}};
  // All four events are entered before the first is sent, so none can arrive ahead of its entry.
  for (const auto& [keycode, press] : keys)
    ledger_.expect(keycode, press);
  for (const auto& [keycode, press] : keys)
    XTestFakeKeyEvent(display(), keycode, press, CurrentTime);
  // The key events may still sit in Xlib's buffer; the sync sends them and collects any error.
  return x_->sync("could not type Ctrl+V");
}

// The display is opened and the worker built on the caller's thread, so their failures come back
// from here. The new thread then becomes the worker's only owner.
Result<std::unique_ptr<X11Clipboard>> X11Clipboard::start(const std::string& display_name,
                                                          Clock& clock,
                                                          SyntheticKeyLedger& ledger) {
  auto x = VORLA_TRY(X11Connection::open(display_name));
  auto wakeup = VORLA_TRY(Wakeup::create());
  auto [commands, queue] = make_channel<Command>();
  auto worker = VORLA_TRY(Worker::create(std::move(x), std::move(queue), wakeup, clock, ledger));

  auto alive = std::make_shared<std::atomic<bool>>(true);
  auto thread = VORLA_TRY(JoiningThread::start(
      "vorla-clipboard", [worker = std::move(worker), alive](std::stop_token) mutable {
        worker->run();
        worker.reset();  // closes the display and the command queue
        *alive = false;
      }));
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(commands), std::move(wakeup),
                                                        std::move(alive), std::move(thread)));
}

X11Clipboard::~X11Clipboard() {
  // The stop travels as a command like the others, so it is carried out between commands and not
  // in the middle of one.
  if (commands_.send([](Worker* worker) { worker->stop(); }))
    wakeup_->wake();
  // thread_ goes next, and waits for the worker to see the stop.
}

bool X11Clipboard::alive() const {
  return *alive_;
}

// Blocks the caller until the worker has run `work`. If the worker goes away first, the command is
// destroyed with its reply end unused, recv() comes back empty and the caller gets an error
// instead of waiting forever.
template <typename T>
Result<T> X11Clipboard::on_thread(std::move_only_function<Result<T>(Worker&)> work) {
  auto [reply, answer] = make_oneshot<Result<T>>();
  const bool queued =
      commands_.send([work = std::move(work), reply = std::move(reply)](Worker* worker) mutable {
        std::move(reply).send(work(*worker));
      });
  if (queued)
    wakeup_->wake();
  auto result = std::move(answer).recv();
  if (!result)
    return fail("the clipboard is gone with its X display");
  return std::move(*result);
}

Result<std::optional<std::string>> X11Clipboard::read_text() {
  return on_thread<std::optional<std::string>>([](Worker& worker) { return worker.read_text(); });
}

Result<void> X11Clipboard::write_text(std::string text) {
  // mutable lets the text be moved on to the worker rather than copied; the command runs only
  // once.
  return on_thread<void>([text = std::move(text)](Worker& worker) mutable {
    return worker.write_text(std::move(text));
  });
}

Result<void> X11Clipboard::send_paste_keystroke() {
  return on_thread<void>([](Worker& worker) { return worker.send_paste_keystroke(); });
}

}  // namespace vorla
