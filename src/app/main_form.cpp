/*
 * Implements the main window: a tab control of export options, a tool bar and a file list that
 * accepts dropped files, plus menus and a context menu. The window owns the style collection, the
 * rich-text host and the PDF export, points the export at the host, and takes its conversion host
 * and print step from the parts it is given or makes defaults. Every button, menu item and drop
 * handler runs through Guarded, so an exception ends in an error box. Generate Files adapts the
 * list and the run's dialogs to the conversion loop's interfaces and runs the loop with the window
 * disabled. The window placement is read at creation and written on close.
 */
#include "app/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/app_texts.h"
#include "app/export_options.h"
#include "app/file_types.h"
#include "app/document_host.h"
#include "app/option_pages.h"
#include "app/output_form.h"
#include "app/progress_form.h"
#include "app/prompts.h"
#include "app/warning_form.h"
#include "app/window_placement.h"
#include "layout/unit_startup.h"
#include "platform/file_names.h"

namespace kelvra::app {

namespace {

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// encodeName and decodeName convert between text and file-name bytes in the local 8-bit encoding,
// one in each direction.
std::string FileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }
QString FileNameText(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

// A Linux file name is bytes and need not be valid UTF-8, so each list item keeps the bytes it
// was added with beside the text it shows; decoding the shown text would name another file.
constexpr int kFileNameRole = Qt::UserRole;
// Returns the bytes stored in the item's role, not its shown text. An item that has no such role
// yields an empty string.
std::string ListedFileName(const QListWidgetItem& item) {
  return item.data(kFileNameRole).toByteArray().toStdString();
}

// The file list as the conversion run works on it.
class TListFiles final : public ConversionFileList {
 public:
  explicit TListFiles(QListWidget& list) : list_(list) {}
  int Count() const override { return list_.count(); }
  // Reads row 0, so the list must not be empty.
  std::string First() const override { return ListedFileName(*list_.item(0)); }
  // takeItem removes the row from the widget and gives the item to the caller, so delete frees it.
  void DeleteFirst() override { delete list_.takeItem(0); }

 private:
  QListWidget& list_;
};

// The output dialog, the progress window and the message box of one run.
class TRunDialogs final : public ConversionUi {
 public:
  TRunDialogs(QWidget& owner, TAppPrompts& prompts) : owner_(owner), prompts_(prompts) {}
  // The dialogs are freed whenever the run object leaves scope, including when an exception passes
  // through.
  ~TRunDialogs() override { FreeDialogs(); }

  void ShowMessage(const std::string& text) override { prompts_.Message(&owner_, FromUtf8(text)); }
  void CreateDialogs(const std::string& folder) override {
    // The window is the parent, but the unique_ptr owns the dialog. A deleted child removes itself
    // from its parent, so reset does not leave the window holding a dangling child.
    output_ = std::make_unique<TfrmOutput>(&owner_, prompts_);
    output_->Edit1->setText(FileNameText(folder));
    progress_ = std::make_unique<TfrmProgress>(&owner_);
  }
  TOutputChoice RunOutputDialog() override {
    TOutputChoice choice;
    // The method and folder are read even when the dialog was cancelled. The loop checks Ok before
    // it uses them.
    choice.Ok = prompts_.Exec(*output_) == QDialog::Accepted;
    choice.Method = output_->RadioButton2->isChecked() ? TOutputMethod::OutputToOneFolder
                                                       : TOutputMethod::SameAsInputFile;
    // The typed folder is turned back into bytes with the same local encoding that CreateDialogs
    // used to show it.
    choice.Folder = FileNameBytes(output_->Edit1->text());
    return choice;
  }
  void ShowProgress(int maximum) override {
    // The maximum is the file count and the loop sets the position to each file's index. With 3
    // files the bar runs 0, 1, 2 before it is hidden.
    progress_->ProgressBar->setMaximum(maximum);
    progress_->ProgressBar->setValue(0);
    progress_->show();
  }
  // Delivers every pending event, not only the click on Cancel. The window's own controls are
  // disabled during a run for this reason.
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  // Returns false when no progress window exists, for example after FreeDialogs.
  bool CancelRequested() const override { return progress_ && progress_->Cancelled(); }
  void StartAnimation() override {
    if (progress_) progress_->Animate1->SetActive(true);
  }
  void StopAnimation() override {
    if (progress_) progress_->Animate1->SetActive(false);
  }
  void SetProgress(int position, const std::string& fileName) override {
    progress_->ProgressBar->setValue(position);
    progress_->Label6->setText(FileNameText(fileName));
  }
  void SetOperation(const std::string& operation) override {
    progress_->Label7->setText(FromUtf8(operation));
    // repaint paints at once rather than waiting for the event loop, which the load or build that
    // follows keeps busy.
    progress_->repaint();
  }
  void HideProgress() override {
    if (progress_) progress_->hide();
  }
  // The progress window is hidden before it is deleted. A second call finds both pointers null and
  // changes nothing.
  void FreeDialogs() override {
    if (progress_) progress_->hide();
    progress_.reset();
    output_.reset();
  }

  TfrmProgress* Progress() const { return progress_.get(); }

 private:
  QWidget& owner_;
  TAppPrompts& prompts_;
  std::unique_ptr<TfrmOutput> output_;
  std::unique_ptr<TfrmProgress> progress_;
};

// The dropped local files as the bytes of their names: the path is taken percent-encoded and
// decoded to bytes, since a decoded QString replaces bytes that are not UTF-8.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  // Only local-file URLs are kept. The fully encoded path is plain ASCII, so toLatin1 loses
  // nothing, and fromPercentEncoding restores the raw bytes; a name byte 0xE9 arrives as %E9 and
  // comes back as that single byte.
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile())
      files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  return files;
}

}  // namespace

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("FileList"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

void TFileListBox::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only when it carries at least one local file, so any other drag shows the
  // no-drop cursor.
  if (LocalFiles(event->mimeData()).empty()) return event->ignore();
  event->acceptProposedAction();
}

void TFileListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalFiles(event->mimeData()).empty()) return event->ignore();
  event->acceptProposedAction();
}

void TFileListBox::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = LocalFiles(event->mimeData());
  if (files.empty()) return event->ignore();
  event->acceptProposedAction();
  // The names are passed on only after the drop is accepted. OnDropFiles may be empty.
  if (OnDropFiles) OnDropFiles(files);
}

// Together with CustomizeWindowHint, only the title, system-menu, minimize and close hints are
// given, so the frame has no maximize button.
TfrmMain::TfrmMain(TMainWindowParts parts)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      styles_(std::make_unique<TWPStyleCollection>()),
      Rich_(std::make_unique<TWPRichText>()),
      exportPDF_(std::make_unique<TWPPDFExport>()) {
  setObjectName(QStringLiteral("frmMain"));
  // A prompts object given in parts is used but not owned. Otherwise the window makes its own and
  // keeps it in ownPrompts_.
  if (parts.prompts) {
    prompts_ = parts.prompts;
  } else {
    ownPrompts_ = std::make_unique<TAppPrompts>();
    prompts_ = ownPrompts_.get();
  }
  programFolder_ = ExtractFilePath(parts.programPath);
  settingsFile_ = ChooseSettingsFile(parts.programPath,
                                     FileNameBytes(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
  // The program body started the units already; a window made without it (a test) starts them
  // here, before the host measures anything.
  StartUnits();
  ConfigureConverterHost(*Rich_, styles_.get());
  // The export prints the host's document through Source, so Source must be set before any print
  // step runs.
  exportPDF_->Source = Rich_.get();
  ApplyConverterExportDefaults(*exportPDF_);
  // A host or export factory given in parts replaces the default. exportFor receives the window's
  // export, so a replacement print step still writes through it.
  host_ = parts.host ? std::move(parts.host) : std::make_unique<TRichTextConversionHost>(*Rich_);
  print_ = parts.exportFor ? parts.exportFor(*exportPDF_) : std::make_unique<TDocumentPrint>(*exportPDF_);

  setWindowTitle(FromUtf8(kMainCaptionPrefix) + FromUtf8(kMakerWebAddress));
  auto* central = new QWidget(this);
  PageControl1 = new QTabWidget(central);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Options = std::make_unique<TOptionPages>(*PageControl1, *exportPDF_,
                                           [this](const std::function<void()>& f) { Guarded(f); });
  auto* panel3 = new QWidget(central);
  BuildToolBar(panel3);
  FileList = new TFileListBox(central);
  FileList->OnDropFiles = [this](const std::vector<std::string>& files) { Guarded([&] { DropFileNames(files); }); };

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl1);
  layout->addWidget(panel3);
  layout->addWidget(FileList, 1);
  setCentralWidget(central);
  statusBar()->setSizeGripEnabled(false);
  BuildMenus();

  // Sets the starting size. LoadWindowPlacement, called below, may move or resize the window
  // afterwards.
  SetFixedBounds(462, 410);
  // The creation handler: first page, then the stored placement.
  PageControl1->setCurrentIndex(0);
  LoadWindowPlacement();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildToolBar(QWidget* panel) {
  auto button = [&](QStyle::StandardPixmap icon, const QString& hint, void (TfrmMain::*handler)()) {
    auto* b = new QToolButton(panel);
    b->setAutoRaise(true);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    // The member pointer is captured by value, because the button lambda outlives this builder.
    connect(b, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return b;
  };
  SpeedButton1 = button(QStyle::SP_FileDialogNewFolder, QStringLiteral("Add Files to List"), &TfrmMain::SpeedButton1Click);
  SpeedButton2 = button(QStyle::SP_TrashIcon, QStringLiteral("Delete File From List"), &TfrmMain::SpeedButton2Click);
  SpeedButton3 = button(QStyle::SP_MediaPlay, QStringLiteral("Start Conversion"), &TfrmMain::SpeedButton3Click);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  DropLabel = new QLabel(QStringLiteral("Drop files on window from explorer to add"), panel);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(SpeedButton1);
  layout->addWidget(SpeedButton2);
  layout->addWidget(SpeedButton3);
  layout->addSpacing(12);
  layout->addWidget(DropLabel, 1);
}

void TfrmMain::BuildMenus() {
  auto action = [this](QMenu* menu, const QString& text, void (TfrmMain::*handler)()) {
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  Exit1 = action(file, QStringLiteral("Exit"), &TfrmMain::Exit1Click);
  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  Help2 = action(help, QStringLiteral("Help"), &TfrmMain::Help2Click);
  help->addSeparator();
  VisitOstraneWebsite1 = action(help, QStringLiteral("Visit Ostrane Website"), &TfrmMain::VisitOstraneWebsite1Click);
  help->addSeparator();
  About1 = action(help, QStringLiteral("About"), &TfrmMain::About1Click);

  PopupMenu1 = new QMenu(this);
  AddFiles1 = action(PopupMenu1, QStringLiteral("Add Files"), &TfrmMain::SpeedButton1Click);
  PopupMenu1->addSeparator();
  DeleteSelected1 = action(PopupMenu1, QStringLiteral("Delete Selected"), &TfrmMain::SpeedButton2Click);
  DeleteAll1 = action(PopupMenu1, QStringLiteral("Delete All"), &TfrmMain::DeleteAll1Click);
  PopupMenu1->addSeparator();
  GenerateFiles1 = action(PopupMenu1, QStringLiteral("Generate Files"), &TfrmMain::SpeedButton3Click);
  FileList->setContextMenuPolicy(Qt::CustomContextMenu);
  // customContextMenuRequested reports the position in viewport coordinates, so it is mapped from
  // the viewport to global coordinates.
  connect(FileList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(FileList->viewport()->mapToGlobal(at)); });
}

void TfrmMain::Guarded(const std::function<void()>& handler) {
  // Qt must not unwind through its event loop: every failure ends here, in the error box.
  try {
    handler();
  } catch (const std::exception& e) {
    // The what() text is decoded as UTF-8. Anything that is not a std::exception gets a fixed
    // text.
    prompts_->ErrorBox(this, QString::fromUtf8(e.what()));
  } catch (...) {
    prompts_->ErrorBox(this, QStringLiteral("Unknown error"));
  }
}

void TfrmMain::Message(const std::string& text) { prompts_->Message(this, FromUtf8(text)); }

// Walks the whole list and compares bytes, so adding n files one by one costs on the order of n
// squared comparisons.
bool TfrmMain::IsListed(const std::string& file) const {
  // Names that differ only in letter case are different files here.
  for (int i = 0; i < FileList->count(); ++i)
    if (ListedFileName(*FileList->item(i)) == file) return true;
  return false;
}

void TfrmMain::AddToList(const std::string& file) {
  auto* item = new QListWidgetItem(FileNameText(file));
  // The shown text is decoded from the bytes, and the bytes themselves are kept under
  // kFileNameRole for ListedFileName.
  item->setData(kFileNameRole, QByteArray::fromStdString(file));
  FileList->addItem(item);
}

void TfrmMain::SpeedButton1Click() {
  const QStringList files = prompts_->SelectFiles(this);
  bool warned = false;
  for (const QString& name : files) {
    const std::string file = FileNameBytes(name);
    if (IsListed(file)) continue;
    AddToList(file);
    // The extension is tested only for newly added files, and the warning is offered at most once
    // per call. For example, adding a.rtf, b.doc and c.xyz offers it once, at b.doc.
    if (!warned && !IsSupportedExtension(ExtractFileExt(file))) {
      warned = true;
      ShowExportWarning();
    }
  }
}

// Turns the names into bytes and then follows the same path as a drop on the list.
void TfrmMain::DropFilesDropFiles(const QStringList& files) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(files.size()));
  for (const QString& file : files) names.push_back(FileNameBytes(file));
  DropFileNames(names);
}

void TfrmMain::DropFileNames(const std::vector<std::string>& files) {
  bool warned = false;
  for (const std::string& file : files) {
    if (!IsListed(file)) AddToList(file);
    // The test runs for a file already listed too.
    if (!warned && !IsSupportedExtension(ExtractFileExt(file))) {
      warned = true;
      ShowExportWarning();
    }
  }
}

void TfrmMain::SpeedButton2Click() {
  const QList<QListWidgetItem*> selected = FileList->selectedItems();
  if (selected.isEmpty()) return Message(std::string(kNoFilesSelected));
  // selectedItems returns a copy, so deleting an item, which removes it from the widget, does not
  // change the list being walked.
  for (QListWidgetItem* item : selected) delete item;
}

// clear deletes every item, including its stored bytes.
void TfrmMain::DeleteAll1Click() { FileList->clear(); }

void TfrmMain::Exit1Click() { close(); }

void TfrmMain::About1Click() {
  // The box lives on the stack for as long as Exec runs and is destroyed on return.
  TAboutBox box(this, *prompts_);
  prompts_->Exec(box);
}

// The help file name is appended to the program folder exactly as ExtractFilePath returned it.
QString TfrmMain::HelpFile() const { return FileNameText(programFolder_) + FromUtf8(kHelpFileName); }

void TfrmMain::Help2Click() {
  const QString file = HelpFile();
  // Only a regular file is handed to the help viewer. Otherwise a message names the path that was
  // looked for.
  if (!QFileInfo(file).isFile())
    return prompts_->Message(this, QStringLiteral("The help file ") + file + QStringLiteral(" was not found."));
  prompts_->ShowHelp(this, file, FromUtf8(kHelpTopic));
}

void TfrmMain::VisitOstraneWebsite1Click() { VisitMakerWebsite(this, *prompts_); }

void TfrmMain::ShowExportWarning() {
  // Once ShowWarning is true, later calls return at once. It becomes true only when the box is
  // closed with its check box ticked.
  if (ShowWarning) return;
  TfrmExportWarning warning(this);
  prompts_->Exec(warning);
  ShowWarning = warning.showWarning->isChecked();
}

void TfrmMain::SetControlsEnabled(bool enabled) {
  menuBar()->setEnabled(enabled);
  centralWidget()->setEnabled(enabled);
}

void TfrmMain::SpeedButton3Click() {
  // The flag refuses a second run while one is going, for example through an event delivered by
  // ProcessMessages. closeEvent also refuses to close while it is set.
  if (converting_) return;
  // Nothing of the window may change under the run; only the progress window's Cancel reacts.
  converting_ = true;
  SetControlsEnabled(false);
  // Restore is built before the files, dialogs and loop, so it is destroyed after them. The
  // dialogs are freed before the controls are enabled again, on a normal return as well as when
  // Run throws.
  struct Restore {
    TfrmMain& w;
    ~Restore() {
      w.converting_ = false;
      w.SetControlsEnabled(true);
    }
  } restore{*this};
  TListFiles files(*FileList);
  TRunDialogs dialogs(*this, *prompts_);
  TConversionLoop loop(files, dialogs, *host_, *print_, programFolder_);
  loop.Run();
}

void TfrmMain::LoadWindowPlacement() {
  const TWindowPlacement p = ReadWindowPlacement(settingsFile_);
  // A maximized placement lifts the fixed size and maximizes the window. The stored position and
  // size are not used in this case.
  if (p.Max) {
    // A fixed size would keep the window from filling the screen.
    setMinimumSize(kMinimumSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  move(p.Left, p.Top);
  SetFixedBounds(p.Width, p.Height);
}

void TfrmMain::SetFixedBounds(int width, int height) {
  // A single border: the user cannot resize the window; only the stored placement sizes it,
  // never below the minimum.
  setFixedSize(QSize(width, height).expandedTo(kMinimumSize));
}

void TfrmMain::SaveWindowPlacement() {
  TWindowPlacement p;
  p.Max = isMaximized();
  p.Top = pos().y();
  p.Left = pos().x();
  p.Width = width();
  p.Height = height();
  // The position and size are taken even when the window is maximized or minimized. The minimized
  // state goes to the writer as a separate argument.
  WriteWindowPlacement(settingsFile_, p, isMinimized());
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Closing is refused during a run. Otherwise a failure to save the placement shows the error
  // box, and the window still closes.
  if (converting_) return event->ignore();
  Guarded([this] { SaveWindowPlacement(); });
  event->accept();
}

}  // namespace kelvra::app
