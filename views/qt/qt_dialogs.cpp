/*
 * Puts the program's messages and questions on screen as modal Qt dialogs. Each method waits until
 * the dialog is answered. Those that ask for values start from the caller's arguments, write back
 * only on acceptance, and return false on cancel with the arguments untouched. The file
 * association dialog is different: its widgets only mirror a TfmFileAss, which decides whether a
 * click or key closes it and with what result.
 */
#include "views/qt/qt_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "ui/file_ass_dialog.h"
#include "ui/hotkeys.h"
#include "ui/layout.h"

namespace kestrow::qt {
namespace {

// A lone carriage return is a line break in the program's texts.
QString Text(const std::string& s) {
  QString text = QString::fromLocal8Bit(s.c_str());
  // The pair is replaced first; the other way round, "a\r\nb" would become two line breaks instead
  // of one.
  text.replace("\r\n", "\n").replace('\r', '\n');
  return text;
}

// Gives null for a missing or hidden owner, so the dialog then opens as a window of its own
// without a parent.
QWidget* Visible(QWidget* w) { return w != nullptr && w->isVisible() ? w : nullptr; }

// The two buttons, Escape and the close box all take the same path: Pull copies the check box into
// the form, the form's method answers whether to close, and Close acts on that answer. The form is
// held by reference and must outlive the dialog.
class AssociationDialog : public QDialog {
 public:
  AssociationDialog(TfmFileAss& form, QWidget* owner) : QDialog(Visible(owner)), form_(form) {
    setWindowTitle(TfmFileAss::kCaption);
    // No close box while the Close command is removed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   (form.CloseCommand ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    QFont font(layout::kMainFontName);
    font.setPixelSize(layout::kAssocFontHeight);
    setFont(font);
    setFixedSize(layout::kAssocClientWidth, layout::kAssocClientHeight);
    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    const auto& b = layout::kAssocBevel;
    bevel->setGeometry(b.left, b.top, b.width, b.height);
    auto place = [](QWidget* w, const layout::ControlSpec& c) {
      w->setGeometry(c.rect.left, c.rect.top, c.rect.width, c.rect.height);
      w->adjustSize();  // labels size themselves to their text
      // The width is the larger of the text's need and the layout's: at 80 in the layout, a text
      // needing 95 gets 95 and one needing 60 gets 80. The height is the layout's in both cases.
      w->resize(std::max(w->width(), c.rect.width), c.rect.height);
    };
    auto* label1 = new QLabel(layout::kAssocLabel1.caption, this);
    label1->setAutoFillBackground(true);  // lies across the frame's top edge
    place(label1, layout::kAssocLabel1);
    place(new QLabel(layout::kAssocLabel2.caption, this), layout::kAssocLabel2);
    check_ = new QCheckBox(layout::kAssocCheck.caption, this);
    place(check_, layout::kAssocCheck);
    ok_ = new QPushButton(layout::kAssocOk.caption, this);
    cancel_ = new QPushButton(layout::kAssocCancel.caption, this);
    for (auto [button, control] : {std::pair{ok_, &layout::kAssocOk}, std::pair{cancel_, &layout::kAssocCancel}}) {
      button->setGeometry(control->rect.left, control->rect.top, control->rect.width, control->rect.height);
      // A dialog's push buttons are auto-default and would become the default button on getting
      // the focus; switched off, OK stays the default.
      button->setAutoDefault(false);
    }
    ok_->setDefault(true);  // Enter, also on the check box
    setTabOrder(check_, ok_);
    setTabOrder(ok_, cancel_);
    ok_->setEnabled(form.btOk.Enabled);
    cancel_->setEnabled(form.btCancel.Enabled);
    connect(ok_, &QPushButton::clicked, this, [this] { Close(Pull().ClickOk()); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Close(Pull().ClickCancel()); });
    // Without a parent to be placed over, the dialog is centred on the primary screen by hand: 300
    // by 200 around the centre (959, 539) goes to (809, 439).
    if (parentWidget() == nullptr) {
      const QRect screen = QGuiApplication::primaryScreen()->geometry();
      move(screen.center() - QPoint(width() / 2, height() / 2));
    }
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // A dialog can get more than one show event, but the form is activated once. The check box is
    // filled after that, so it shows what FormActivate left in the form, and a later show does not
    // undo the person's choice.
    if (!activated_) {
      activated_ = true;
      form_.FormActivate();
      check_->setChecked(form_.cbMCR.Checked);
      check_->setFocus();
    }
  }
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    // The focus shows from the start, as if the keyboard had moved it: the
    // style draws it only then, and activation clears that mark.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
      setAttribute(Qt::WA_KeyboardFocusChange);
      update();
      for (QWidget* child : findChildren<QWidget*>()) child->update();
    }
  }
  // Replaces Qt's own reject, so Escape closes the dialog only if the form agrees.
  void reject() override { Close(Pull().PressEscape()); }  // Escape
  void closeEvent(QCloseEvent* event) override {
    // True once Close has accepted; the close event that may come from done() then passes without
    // asking the form a second time.
    if (closing_) return event->accept();
    // Ignored first, so the dialog stays open unless the form accepts; Close then ends it through
    // done().
    event->ignore();
    Close(Pull().ClickCloseBox());
  }

 private:
  // Must run before the form's click methods, so that they decide on what the check box shows now.
  TfmFileAss& Pull() {
    form_.cbMCR.Checked = check_->isChecked();
    return form_;
  }
  void Close(bool accepted) {
    if (!accepted) return;
    // Set before done(), which may itself send a close event.
    closing_ = true;
    done(static_cast<int>(form_.ModalResult));
  }

  TfmFileAss& form_;
  QCheckBox* check_;
  QPushButton *ok_, *cancel_;
  bool activated_ = false;
  bool closing_ = false;
};

}  // namespace

void QtDialogs::ShowMessageOk(const std::string& text, TMsgDlgType type) {
  // These values stand for Information and also for a type that matches no case below.
  QMessageBox::Icon icon = QMessageBox::Information;
  QString caption = "Information";
  switch (type) {
    case TMsgDlgType::Warning: icon = QMessageBox::Warning; caption = "Warning"; break;
    case TMsgDlgType::Error: icon = QMessageBox::Critical; caption = "Error"; break;
    case TMsgDlgType::Confirmation: icon = QMessageBox::Question; caption = "Confirm"; break;
    case TMsgDlgType::Information: break;
  }
  QMessageBox box(icon, caption, Text(text), QMessageBox::Ok, Visible(owner));
  box.exec();
}

// Returns whether the box was ticked; nothing is remembered here, so the caller has to keep the
// answer. The message box takes ownership of the check box, which is why it is read before the
// function returns.
bool QtDialogs::ShowWarningOnce(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, kApplicationTitle, Text(text), QMessageBox::Ok, Visible(owner));
  auto* dontShow = new QCheckBox("Don't show this again");
  box.setCheckBox(dontShow);
  box.exec();
  return dontShow->isChecked();
}

void QtDialogs::ShowError(const std::string& message) {
  QMessageBox::critical(Visible(owner), kApplicationTitle, Text(message));
}

// The value is converted from and to the local 8-bit encoding, while caption and prompt are read
// as UTF-8. An empty text confirmed with OK still counts as an answer.
bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(Visible(owner), QString::fromStdString(caption),
                                             QString::fromStdString(prompt), QLineEdit::Normal,
                                             QString::fromLocal8Bit(value.c_str()), &ok);
  if (ok) value = text.toLocal8Bit().toStdString();
  return ok;
}

TModalResult QtDialogs::AskYesNo(const std::string& text) {
  // Escape gives No, as Qt takes the single button with the No role as the escape button.
  switch (QMessageBox::warning(Visible(owner), "Warning", Text(text), QMessageBox::Yes | QMessageBox::No)) {
    case QMessageBox::Yes: return TModalResult::Yes;
    case QMessageBox::No: return TModalResult::No;
    default: return TModalResult::None;
  }
}

bool QtDialogs::ChooseSpeed(const std::vector<std::string>& choices, std::string& text) {
  QStringList items;
  for (const std::string& choice : choices) items << QString::fromStdString(choice);
  int current = static_cast<int>(items.indexOf(QString::fromStdString(text)));
  // A current speed that is not among the choices is put in front, so it can be preselected: "3"
  // with the choices "1" and "2" gives "3", "1", "2" at index 0.
  if (current < 0) {
    items.prepend(QString::fromStdString(text));
    current = 0;
  }
  QInputDialog dialog(Visible(owner));
  dialog.setWindowTitle("Playback speed");
  dialog.setLabelText("Times as fast as recorded (0.1 to 10):");
  dialog.setComboBoxItems(items);
  dialog.setComboBoxEditable(true);
  dialog.setTextValue(items[current]);
  // What is typed is taken as typed: "0.2" is not completed to "0.25" from
  // the list, nor "0" to "0.25".
  for (QComboBox* box : dialog.findChildren<QComboBox*>()) box->setCompleter(nullptr);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Handed back as text, without reading it as a number.
  text = dialog.textValue().toStdString();
  return true;
}

bool QtDialogs::EditHotkeys(std::array<std::string, kHotkeyActionCount>& texts) {
  QDialog dialog(Visible(owner));
  dialog.setWindowTitle("Hotkeys");
  // The layout belongs to the dialog, and rows added to it make their widgets children of the
  // dialog. They are deleted with it on return, so the fields have to be read before that.
  auto* form = new QFormLayout(&dialog);
  auto* prompt = new QLabel(kHotkeysPrompt);
  prompt->setWordWrap(true);
  prompt->setMinimumWidth(360);
  form->addRow(prompt);
  std::array<QLineEdit*, kHotkeyActionCount> fields{};
  // One index ties together the action, its field and its text, so the order of THotkeyAction must
  // match the order of the texts.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i] = new QLineEdit(QString::fromStdString(texts[i]));
    fields[i]->setObjectName(QString("hotkey%1").arg(i));
    form->addRow(QString::fromUtf8(HotkeyActionName(static_cast<THotkeyAction>(i))) + ":", fields[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->text().toStdString();
  return true;
}

bool QtDialogs::OpenFiles(const TOpenDialogOptions& options, std::vector<std::string>& files) {
  QFileDialog dialog(Visible(owner));
  // Set before the other properties, as Qt asks for this option.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QString::fromStdString(options.filterName + " (" + options.filterPattern + ")"));
  dialog.setFileMode(options.allowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // Qt wants the extension without its dot. ".mcr" and "*.mcr" both give "mcr"; without a dot,
  // rfind returns npos, adding one wraps to 0, and the whole text is used.
  dialog.setDefaultSuffix(QString::fromStdString(options.defaultExt.substr(options.defaultExt.rfind('.') + 1)));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Cleared only after acceptance, so a cancelled dialog leaves the caller's list as it was.
  files.clear();
  for (const QString& file : dialog.selectedFiles()) files.push_back(file.toLocal8Bit().toStdString());
  return !files.empty();
}

bool QtDialogs::ChooseTidy(const std::string& macroName, TTidyChoices& choices) {
  QDialog dialog(Visible(owner));
  dialog.setWindowTitle("Tidy");
  auto* grid = new QGridLayout(&dialog);
  grid->addWidget(new QLabel(QString::fromUtf8(("Tidy " + macroName + ":").c_str())), 0, 0, 1, 3);
  // Builds one line of the grid: a check box, the field it switches on and off, and the unit. The
  // name given goes to the field, and with "Box" added to the check box, as in "maxPause" and
  // "maxPauseBox".
  auto row = [&](int at, const char* what, bool checked, const std::string& ms, const char* name) {
    auto* box = new QCheckBox(what);
    box->setChecked(checked);
    box->setObjectName(QString(name) + "Box");
    auto* field = new QLineEdit(QString::fromStdString(ms));
    field->setObjectName(name);
    // The box was set before the signal is connected, so the field's first state has to be set by
    // hand.
    field->setEnabled(checked);
    field->setMaximumWidth(70);
    QObject::connect(box, &QCheckBox::toggled, field, &QLineEdit::setEnabled);
    grid->addWidget(box, at, 0);
    grid->addWidget(field, at, 1);
    grid->addWidget(new QLabel("ms"), at, 2);
    return std::pair{box, field};
  };
  const auto [pauseBox, pause] = row(1, "Shorten every pause longer than", choices.capPauses, choices.maxPause, "maxPause");
  const auto [thinBox, thin] =
      row(2, "Thin pointer moves to one every", choices.thinMoves, choices.thinInterval, "thinMoves");
  auto* note = new QLabel(QString::fromUtf8(("The last move before a click stays. The version before is kept as " +
                                             macroName + ".bak.")
                                                .c_str()));
  note->setWordWrap(true);
  grid->addWidget(note, 3, 0, 1, 3);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  grid->addWidget(buttons, 4, 0, 1, 3);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The texts are taken even from a field that is switched off, so a number typed earlier is kept
  // along with the unticked box.
  choices.capPauses = pauseBox->isChecked();
  choices.maxPause = pause->text().toStdString();
  choices.thinMoves = thinBox->isChecked();
  choices.thinInterval = thin->text().toStdString();
  return true;
}

// The file argument is both the name proposed and the result.
bool QtDialogs::SaveFile(const std::string& title, std::string& file) {
  QFileDialog dialog(Visible(owner), QString::fromStdString(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter("Macro (*.mcr)");
  // Added to a name typed without an extension: "tour" becomes "tour.mcr".
  dialog.setDefaultSuffix("mcr");
  // Where the name points, where that folder exists.
  const QFileInfo start(QString::fromLocal8Bit(file.c_str()));
  // A bare file name counts as lying in the current folder. If the folder does not exist, the
  // dialog keeps its own starting folder and just the name is proposed.
  if (start.dir().exists()) dialog.setDirectory(start.dir());
  dialog.selectFile(start.fileName());
  // The second test protects front() below from an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  file = dialog.selectedFiles().front().toLocal8Bit().toStdString();
  return true;
}

TModalResult QtDialogs::ShowModal(TfmFileAss& form) {
  AssociationDialog dialog(form, owner);
  dialog.exec();
  // The result is read from the form, where its own methods left it, and not from what exec()
  // returns.
  return form.ModalResult;
}

}  // namespace kestrow::qt
