#pragma once
// The converter's main window: the file list, the option pages, the tool bar, the menus and the
// status bar. It owns the document host, the export component and the conversion run.
#include <QListWidget>
#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_loop.h"
#include "layout/rich_text_host.h"
#include "pdfexport/pdf_export.h"
#include "readers/style_collection.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace kelvra::app {

class TAppPrompts;
class TOptionPages;

// The list of input files; files dropped on it from the desktop are handed to OnDropFiles, as the
// bytes of their names.
class TFileListBox final : public QListWidget {
 public:
  explicit TFileListBox(QWidget* parent);
  std::function<void(const std::vector<std::string>&)> OnDropFiles;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// What the window is built with. Left empty, each part is the application's own.
struct TMainWindowParts {
  std::string programPath;                   // the executable; its folder holds help and settings
  TAppPrompts* prompts = nullptr;            // message boxes and modal dialogs (not owned)
  std::unique_ptr<ConversionHost> host;      // the document host
  // The print step of the export component.
  std::function<std::unique_ptr<ConversionExport>(TWPCustomPDFExport&)> exportFor;
};

class TfrmMain final : public QMainWindow {
 public:
  explicit TfrmMain(TMainWindowParts parts);
  ~TfrmMain() override;

  // Event handlers (each catches whatever is raised and shows it in the standard error box).
  void SpeedButton1Click();  // add files by the open dialog
  void SpeedButton2Click();  // delete the selected files
  void SpeedButton3Click();  // the conversion run
  void DeleteAll1Click();
  void Exit1Click();
  void About1Click();
  void Help2Click();
  void VisitOstraneWebsite1Click();
  void DropFilesDropFiles(const QStringList& files);
  // The same for names given as bytes (a Linux file name need not be valid UTF-8).
  void DropFileNames(const std::vector<std::string>& files);

  void ShowExportWarning();
  void LoadWindowPlacement();
  void SaveWindowPlacement();
  // Gives the window a size the user cannot change (at least kMinimumSize).
  void SetFixedBounds(int width, int height);
  static constexpr QSize kMinimumSize{457, 385};

  bool Converting() const { return converting_; }
  TWPPDFExport& ExportPDF() { return *exportPDF_; }
  // The document host the files are loaded into (invisible; the export's text source).
  TWPRichText& Rich() { return *Rich_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& SettingsFile() const { return settingsFile_; }
  QString HelpFile() const;

  QTabWidget* PageControl1;
  std::unique_ptr<TOptionPages> Options;
  QToolButton* SpeedButton1;  // "Add Files to List"
  QToolButton* SpeedButton2;  // "Delete File From List"
  QToolButton* SpeedButton3;  // "Start Conversion"
  QLabel* DropLabel;
  TFileListBox* FileList;
  // Remembers for the rest of the run whether the file-type warning is suppressed.
  bool ShowWarning = false;

  QAction* Exit1;
  QAction* Help2;
  QAction* VisitOstraneWebsite1;
  QAction* About1;
  QMenu* PopupMenu1;
  QAction* AddFiles1;
  QAction* DeleteSelected1;
  QAction* DeleteAll1;
  QAction* GenerateFiles1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar(QWidget* parent);
  void Guarded(const std::function<void()>& handler);
  void SetControlsEnabled(bool enabled);
  bool IsListed(const std::string& file) const;
  void AddToList(const std::string& file);
  void Message(const std::string& text);

  std::unique_ptr<TAppPrompts> ownPrompts_;
  TAppPrompts* prompts_;
  std::string programFolder_;
  std::string settingsFile_;
  // The styles outlive the host they are attached to, the host the export that refers to it.
  std::unique_ptr<TWPStyleCollection> styles_;
  std::unique_ptr<TWPRichText> Rich_;
  std::unique_ptr<TWPPDFExport> exportPDF_;
  std::unique_ptr<ConversionHost> host_;
  std::unique_ptr<ConversionExport> print_;
  bool converting_ = false;
};

}  // namespace kelvra::app
