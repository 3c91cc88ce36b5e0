/*
 * Builds the main window on Qt and keeps it in step with a TForm1. Clicks and menu choices go
 * through Run to the form's handlers, and the form's OnChange leads to Sync, which copies the
 * form's state into the widgets. Sizes and positions come from the layout functions, fed with the
 * client area's current size and the measured grid text. Construction wires everything up but
 * shows nothing; Start then lets the form create itself, syncs, and shows the window if the form
 * is visible.
 */
#include "views/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include "base/errors.h"
#include "ui/layout.h"
#include "ui/main_layout.h"

namespace kestrow::qt {
namespace {

QRect ToQt(const layout::Rect& r) { return QRect(r.left, r.top, r.width, r.height); }
QSize ToQt(const layout::Size& s) { return QSize(s.width, s.height); }

// The client area below the menu bar: it opens at the first size, and
// tells when it is resized.
class ClientArea : public QWidget {
 public:
  // The callback is called without a test on each resize event, so it must not be empty.
  ClientArea(QWidget* parent, std::function<void()> resized) : QWidget(parent), resized_(std::move(resized)) {}
  QSize sizeHint() const override { return ToQt(layout::MainClientSize(true)); }

 protected:
  void resizeEvent(QResizeEvent*) override { resized_(); }

 private:
  std::function<void()> resized_;
};

// The widest time of day to the second in `font`, for the Time column.
layout::GridText GridTextIn(const QFont& font) {
  const QFontMetrics metrics(font);
  layout::GridText text;
  // Digits can differ in width in a proportional font, so the time is measured with each digit in
  // all six places, from "00:00:00" to "99:99:99", and the widest advance is kept.
  for (char digit = '0'; digit <= '9'; ++digit)
    text.timeText = std::max(text.timeText, metrics.horizontalAdvance(QString("%1%1:%1%1:%1%1").arg(QChar(digit))));
  return text;
}

// The parent owns the button and deletes it, so callers keep a plain pointer.
QPushButton* Button(QWidget* parent, const layout::ControlSpec& control) {
  auto* b = new QPushButton(control.caption, parent);
  b->setGeometry(control.rect.left, control.rect.top, control.rect.width, control.rect.height);
  if (control.tooltip != nullptr) b->setToolTip(control.tooltip);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// The form exists before the widgets, because the grid, the loop counter and some menu captions
// take fields of it. OnChange is set last, so a change in the form cannot reach Sync while widgets
// or the tray are still missing.
MainWindow::MainWindow() : form_(std::make_unique<TForm1>()) {
  setWindowTitle(TForm1::kCaption);
  QFont font(layout::kMainFontName);
  font.setPixelSize(layout::kMainFontHeight);
  auto* central = new ClientArea(this, [this] { ApplyLayout(); });
  client_ = central;
  central->setFont(font);
  // Measured before the minimum size is set, since the width of the time text is part of that
  // calculation.
  gridText_ = GridTextIn(font);
  central->setMinimumSize(ToQt(layout::MainMinClientSize(true, gridText_)));
  setCentralWidget(central);

  record_ = Button(central, layout::kRecordButton);
  stop_ = Button(central, layout::kStopButton);
  play_ = Button(central, layout::kPlayButton);
  add_ = Button(central, layout::kAddButton);
  clear_ = Button(central, layout::kClearButton);
  // f names the object form_ owns, so the handlers below may capture it by reference and still use
  // it after the constructor returns; form_ must not be given another form.
  TForm1& f = *form_;
  connect(record_, &QPushButton::clicked, this, [this, &f] { Run([&] { f.RecordButtonClick(); }); });
  connect(stop_, &QPushButton::clicked, this, [this, &f] { Run([&] { f.StopButtonClick(); }); });
  connect(play_, &QPushButton::clicked, this, [this, &f] { Run([&] { f.PlayButtonClick(); }); });
  connect(add_, &QPushButton::clicked, this, [this, &f] { Run([&] { f.AddButtonClick(); }); });
  connect(clear_, &QPushButton::clicked, this, [this, &f] { Run([&] { f.ClearButtonClick(); }); });

  const auto& g = layout::kStringGrid.rect;
  grid_ = new GridWidget(central, f.StringGrid1, [this](const std::function<void()>& h) { Run(h); });
  grid_->setGeometry(g.left, g.top, g.width, g.height);

  const auto& s = layout::kSpinEdit.rect;
  spin_ = new LoopCounter(central, f.SpinEdit1, [this](const std::function<void()>& h) { Run(h); });
  spin_->setGeometry(s.left, s.top, s.width, s.height);
  spin_->setToolTip(layout::kSpinEdit.tooltip);

  QMenu* file = menuBar()->addMenu(layout::kFileMenu);
  file->addAction(layout::kNewItem, this, [this, &f] { Run([&] { f.New1Click(); }); })
      ->setShortcut(QKeySequence(layout::kNewShortcut));
  file->addAction(layout::kOpenItem, this, [this, &f] { Run([&] { f.Open1Click(); }); })
      ->setShortcut(QKeySequence(layout::kOpenShortcut));
  file->addSeparator();
  file->addAction(QString::fromUtf8(f.EditAsText1.Caption.c_str()), this, [this, &f] { Run([&] { f.EditAsText1Click(); }); });
  file->addAction(QString::fromUtf8(f.Tidy1.Caption.c_str()), this, [this, &f] { Run([&] { f.Tidy1Click(); }); });
  file->addSeparator();
  file->addAction(layout::kExitItem, this, [this, &f] { Run([&] { f.Exit1Click(); }); })
      ->setShortcut(QKeySequence(layout::kExitShortcut));
  QMenu* view = menuBar()->addMenu(layout::kViewMenu);
  playlist_ = view->addAction(layout::kPlaylistItem, this, [this, &f] { Run([&] { f.Playlist1Click(); }); });
  // Qt flips the mark of a checkable action before its handler runs. Sync sets it again from the
  // form's state, and setChecked does not trigger the handler.
  playlist_->setCheckable(true);
  playlist_->setChecked(true);
  speed_ = view->addAction(layout::kSpeedItem, this, [this, &f] { Run([&] { f.Speed1Click(); }); });
  stopOnInput_ = view->addAction(layout::kStopOnInputItem, this, [this, &f] { Run([&] { f.StopOnInput1Click(); }); });
  stopOnInput_->setCheckable(true);
  followWindows_ = view->addAction(layout::kFollowWindowsItem, this, [this, &f] { Run([&] { f.FollowWindows1Click(); }); });
  followWindows_->setCheckable(true);

  f.RunTimer = &runTimer_;
  f.WatchTimer = &watchTimer_;
  f.TextEditor.OpenInEditor = [this](const std::string& file) { OpenInEditor(file); };
  tray_ = std::make_unique<RunTray>(f, [this](const std::function<void()>& h) { Run(h); });
  view->addAction(QString::fromUtf8(f.Hotkeys1.Caption.c_str()), this, [this, &f] { Run([&] { f.Hotkeys1Click(); }); });

  resize(sizeHint());  // the first size: the client area's, with the menu bar above it
  move(layout::kMainLeft, layout::kMainTop);
  // Qt holds back resize events while a window is hidden, so the first layout is asked for
  // directly.
  ApplyLayout();
  form_->OnChange = [this] { Sync(); };
}

MainWindow::~MainWindow() {
  form_.reset();  // a recording still running is stopped and saved
  // An editor xdg-open still waits for goes on: the process is not ended
  // with the window.
  for (QProcess* opener : openers_) {
    // Without its connections the process can no longer call into the destroyed window. Without a
    // parent it is not deleted as a child of the window, which would kill the process.
    opener->disconnect();
    opener->setParent(nullptr);
  }
}

void MainWindow::Start() {
  form_->Create();
  Sync();
  PlaceInWorkArea();
  if (form_->Visible()) show();
  // The window manager's frame is known only once the window is shown: a
  // frame that then reaches out of the work area is moved in.
  QTimer::singleShot(300, this, [this] { PlaceInWorkArea(); });
}

// Runs on each resize of the client area and after the playlist is shown or hidden. While the
// playlist is hidden, the grid's geometry and column widths stay as they were.
void MainWindow::ApplyLayout() {
  if (grid_ == nullptr || spin_ == nullptr) return;  // still being built
  const bool shown = form_ ? form_->PlaylistVisible : true;
  const layout::MainLayout l = layout::MainLayoutFor({client_->width(), client_->height()}, shown, gridText_);
  record_->setGeometry(ToQt(l.record));
  stop_->setGeometry(ToQt(l.stop));
  play_->setGeometry(ToQt(l.play));
  add_->setGeometry(ToQt(l.add));
  clear_->setGeometry(ToQt(l.clear));
  spin_->setGeometry(ToQt(l.spin));
  if (shown) {
    grid_->setGeometry(ToQt(l.grid));
    grid_->SetColumnWidths(l.columnWidths);
  }
}

void MainWindow::ShowPlaylist(bool shown) {
  // Sync calls this on each pass, so an unchanged state must return here, or the window would lose
  // the size the person gave it.
  if (shown == playlistShown_) return;
  playlistShown_ = shown;
  if (!shown) {
    if (isMaximized()) showNormal();
    shownClientSize_ = client_->size();
    // A fixed size sets both the minimum and the maximum, so showing the playlist again has to
    // lift both.
    client_->setFixedSize(ToQt(layout::MainClientSize(false)));
    grid_->hide();
    adjustSize();
    resize(minimumSizeHint());
  } else {
    // Taken before the client area's limits change. With a window 522 high and a client area 500
    // high the extra is 22, so a remembered 600 by 400 becomes a window of 600 by 422.
    const QSize extra(0, height() - client_->height());  // the menu bar
    client_->setMinimumSize(ToQt(layout::MainMinClientSize(true, gridText_)));
    client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    grid_->show();
    resize(shownClientSize_ + extra);
  }
  ApplyLayout();
  PlaceInWorkArea();
}

// Works on the outer frame, because that is what must fit the screen, and converts back to the
// inner size for resize(). A maximized or full-screen window is left alone.
void MainWindow::PlaceInWorkArea() {
  if (isMaximized() || isFullScreen()) return;
  QRect frame = frameGeometry();
  const QRect inner = geometry();
  // Before the window manager has framed the window, a common frame is
  // assumed: a border of a few pixels and a title bar.
  if (frame == inner) frame = QRect(pos(), inner.size() + QSize(8, 28));
  // The screen under the frame's centre counts; if the centre lies on none, the primary screen is
  // used, and without any screen nothing moves.
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect work = screen->availableGeometry();
  const int extraWidth = frame.width() - inner.width(), extraHeight = frame.height() - inner.height();
  // The larger of the hint and the set minimum, taken for width and height separately. The frame's
  // extra is added below, as the layout function is given frame sizes.
  const QSize least = minimumSizeHint().expandedTo(minimumSize());
  const layout::Rect placed =
      layout::PlaceInWorkArea({frame.x(), frame.y(), frame.width(), frame.height()},
                              {work.x(), work.y(), work.width(), work.height()},
                              {least.width() + extraWidth, least.height() + extraHeight});
  // resize() takes the size without the frame: with extras of 8 and 28, a placed frame of 408 by
  // 328 asks for 400 by 300.
  if (placed.width != frame.width() || placed.height != frame.height())
    resize(placed.width - extraWidth, placed.height - extraHeight);
  // move() places the frame's corner, where the window manager has one.
  if (placed.left != frame.x() || placed.top != frame.y())
    move(pos() + QPoint(placed.left - frame.x(), placed.top - frame.y()));
}

// Failure shows in two ways: a program that does not start throws to the caller, while one that
// starts and ends badly is told later, from the finished signal.
void MainWindow::OpenInEditor(const std::string& textFile) {
  auto* opener = new QProcess(this);
  opener->setProgram("xdg-open");
  opener->setArguments({QString::fromStdString(textFile)});
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->start();
  // Blocks the window for up to five seconds.
  if (!opener->waitForStarted(5000)) {
    delete opener;
    throw Exception("The text of the macro is in " + textFile +
                    ", but no editor could be opened on it: xdg-open could not be started (it comes with xdg-utils).");
  }
  openers_.push_back(opener);
  connect(opener, &QProcess::finished, this, [this, opener, textFile](int code, QProcess::ExitStatus status) {
    std::erase(openers_, opener);
    // The object is still sending its signal here, so it is deleted later, from the event loop.
    opener->deleteLater();
    if (status == QProcess::NormalExit && code == 0) return;
    // Thrown inside Run, since no caller is left to catch it and an exception must not pass
    // through Qt's signal delivery.
    Run([&] {
      throw Exception("No editor opened the text of the macro, " + textFile + ": xdg-open ended with " +
                      (status == QProcess::NormalExit ? std::to_string(code) : std::string("a crash")) +
                      ". Is a program set to open text files?");
    });
  });
}

void MainWindow::Run(const std::function<void()>& handler) { form_->Perform(handler); }

void MainWindow::Sync() {
  // Changing widgets here may lead back to Sync; such a nested call is dropped. form_ is already
  // null while the destructor destroys the form, so a late OnChange does nothing.
  if (syncing_ || !form_) return;
  syncing_ = true;
  TForm1& f = *form_;
  record_->setEnabled(f.RecordButton.Enabled);
  stop_->setEnabled(f.StopButton.Enabled);
  play_->setEnabled(f.PlayButton.Enabled);
  speed_->setEnabled(f.Speed1.Enabled);
  speed_->setText(QString::fromUtf8(f.Speed1.Caption.c_str()));
  stopOnInput_->setChecked(f.StopOnInput);
  followWindows_->setChecked(f.FollowWindows);
  followWindows_->setEnabled(f.FollowWindowsAvailable());
  playlist_->setChecked(f.PlaylistVisible);
  ShowPlaylist(f.PlaylistVisible);
  tray_->Sync();
  spin_->Refresh();
  grid_->Refresh();
  syncing_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Set only once the query has returned, so a query that ends in an error leaves it false and the
  // window stays open.
  bool canClose = false;
  Run([&] {
    bool can = true;
    form_->FormCloseQuery(can);
    canClose = can;
  });
  if (!canClose) return event->ignore();  // a recording not saved yet keeps the window
  event->accept();
  QApplication::quit();
}

}  // namespace kestrow::qt
