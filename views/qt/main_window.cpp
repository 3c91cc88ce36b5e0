#include "views/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>

#include "ui/layout.h"

namespace kestrow::qt {
namespace {

QPushButton* Button(QWidget* parent, const layout::ControlSpec& control) {
  auto* b = new QPushButton(control.caption, parent);
  b->setGeometry(control.rect.left, control.rect.top, control.rect.width, control.rect.height);
  if (control.tooltip != nullptr) b->setToolTip(control.tooltip);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

MainWindow::MainWindow() : form_(std::make_unique<TForm1>()) {
  setWindowTitle(TForm1::kCaption);
  // A fixed border: no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font(layout::kMainFontName);
  font.setPixelSize(layout::kMainFontHeight);
  auto* central = new QWidget(this);
  central->setFont(font);
  central->setFixedSize(layout::kMainClientWidth, layout::kMainClientHeight);
  setCentralWidget(central);

  record_ = Button(central, layout::kRecordButton);
  stop_ = Button(central, layout::kStopButton);
  play_ = Button(central, layout::kPlayButton);
  add_ = Button(central, layout::kAddButton);
  clear_ = Button(central, layout::kClearButton);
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
  file->addAction(layout::kNewItem, this, [this, &f] { Run([&] { f.New1Click(); }); });
  file->addAction(layout::kOpenItem, this, [this, &f] { Run([&] { f.Open1Click(); }); });
  file->addSeparator();
  file->addAction(layout::kExitItem, this, [this, &f] { Run([&] { f.Exit1Click(); }); });
  QMenu* view = menuBar()->addMenu(layout::kViewMenu);
  view->addAction(layout::kPlaylistItem);
  speed_ = view->addAction(layout::kSpeedItem, this, [this, &f] { Run([&] { f.Speed1Click(); }); });
  stopOnInput_ = view->addAction(layout::kStopOnInputItem, this, [this, &f] { Run([&] { f.StopOnInput1Click(); }); });
  stopOnInput_->setCheckable(true);

  f.RunTimer = &runTimer_;
  tray_ = std::make_unique<RunTray>(f, [this](const std::function<void()>& h) { Run(h); });
  view->addAction(QString::fromUtf8(f.Hotkeys1.Caption.c_str()), this, [this, &f] { Run([&] { f.Hotkeys1Click(); }); });

  layout()->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border
  move(layout::kMainLeft, layout::kMainTop);
  form_->OnChange = [this] { Sync(); };
}

MainWindow::~MainWindow() { form_.reset(); }  // a recording still running is stopped and saved

void MainWindow::Start() {
  form_->Create();
  Sync();
  if (form_->Visible()) show();
}

void MainWindow::Run(const std::function<void()>& handler) { form_->Perform(handler); }

void MainWindow::Sync() {
  if (syncing_ || !form_) return;
  syncing_ = true;
  TForm1& f = *form_;
  record_->setEnabled(f.RecordButton.Enabled);
  stop_->setEnabled(f.StopButton.Enabled);
  play_->setEnabled(f.PlayButton.Enabled);
  speed_->setEnabled(f.Speed1.Enabled);
  speed_->setText(QString::fromUtf8(f.Speed1.Caption.c_str()));
  stopOnInput_->setChecked(f.StopOnInput);
  tray_->Sync();
  spin_->Refresh();
  grid_->Refresh();
  syncing_ = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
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
