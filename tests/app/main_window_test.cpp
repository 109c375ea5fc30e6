// The main window: adding and deleting files, the menus and the pop-up menu, hints, help and the
// web site, and the controls during a run.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "app/conversion_loop.h"
#include "app/warning_form.h"
#include "app_test_support.h"
#include "layout/unit_startup.h"
#include "model/engine_defaults.h"
#include "model/reference_printer.h"
#include "platform/exceptions.h"

namespace kelvra::test {
namespace {

// Lists the file list's item texts in display order for whole-list comparisons.
QStringList Items(const app::TfrmMain& w) {
  QStringList items;
  for (int i = 0; i < w.FileList->count(); ++i) items << w.FileList->item(i)->text();
  return items;
}

// Turns each path into a local-file URL and hands the list to DropUrlsOnList.
void DropOnList(app::TfrmMain& w, const QStringList& files) {
  QList<QUrl> urls;
  for (const QString& f : files) urls << QUrl::fromLocalFile(f);
  DropUrlsOnList(w, urls);
}

// The main window cannot be maximised or resized because its minimum and maximum sizes are equal.
// It opens on the first of its three tabs, and its file list allows extended selection.
TEST_F(MainWindowTest, WindowHasItsCaptionPagesMenusAndHints) {
  auto w = MakeWindow();
  EXPECT_EQ(w->windowTitle().toStdString(), "Kelvra - www.ostrane.com");
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a single border the user cannot drag";
  EXPECT_EQ(app::TfrmMain::kMinimumSize, QSize(457, 385));
  ASSERT_EQ(w->PageControl1->count(), 3);
  EXPECT_EQ(w->PageControl1->tabText(0).toStdString(), "General");
  EXPECT_EQ(w->PageControl1->tabText(1).toStdString(), "Security");
  EXPECT_EQ(w->PageControl1->tabText(2).toStdString(), "Information");
  EXPECT_EQ(w->PageControl1->currentIndex(), 0);
  EXPECT_EQ(w->DropLabel->text().toStdString(), "Drop files on window from explorer to add");
  EXPECT_EQ(w->FileList->selectionMode(), QAbstractItemView::ExtendedSelection);

  QStringList menus;
  // Flattens the menu bar into one list, each top-level title followed by its items, with
  // separators written as "-". The expected value therefore reads File {Exit} then Help {Help, -,
  // web site, -, About}.
  for (QAction* a : w->menuBar()->actions()) {
    menus << a->text();
    for (QAction* item : a->menu()->actions()) menus << (item->isSeparator() ? QStringLiteral("-") : item->text());
  }
  EXPECT_EQ(menus, (QStringList{"File", "Exit", "Help", "Help", "-", "Visit Ostrane Website", "-", "About"}));
  QStringList popup;
  for (QAction* a : w->PopupMenu1->actions()) popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(popup, (QStringList{"Add Files", "-", "Delete Selected", "Delete All", "-", "Generate Files"}));
}

// The test program starts the units as the program body does; windows made afterwards start
// nothing again, and their host measures against the 600-dpi reference device from the start.
TEST_F(MainWindowTest, UnitsStartOnceAndTheHostMeasuresOnTheReferenceDevice) {
  // Making two windows still leaves the startup count at 1.
  auto first = MakeWindow();
  auto second = MakeWindow();
  EXPECT_EQ(UnitStartupCount(), 1);
  EXPECT_TRUE(EngineDefaults().Started);
  EXPECT_TRUE(second->Rich().HandleAllocated());
  ASSERT_TRUE(ReferencePrinter().DC);
  EXPECT_EQ(ReferencePrinter().XPixelsPerInch, 600);

  // The reference printer's figures: Liberation Sans (for Arial) at 10 points measures 'W' 78 and
  // 'i' 18 device units at 600 dpi, 12 and 3 layout units; its line is 93 + 3 units high with an
  // ascent of 75 + 3, 15 and 12 layout units.
  const std::string file = ProgramPath() + ".rtf";
  WriteFile(file, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Wi\\par}");
  TWPRichText& rich = second->Rich();
  rich.LoadFromFile(file);
  rich.ReformatDocument();
  const PTLine line = rich.GetEngine()->FirstPar->FirstLine;
  // A Len of 2 confirms that both characters sit on the first line before their widths are
  // compared with the figures above.
  ASSERT_EQ(line->Len, 2);
  EXPECT_EQ(line->Attrs[0].Width, 12);
  EXPECT_EQ(line->Attrs[1].Width, 3);
  EXPECT_EQ(line->Height, 15);
  EXPECT_EQ(line->Ascent, 12);
}

// Entering each tool button puts its hint in the status bar and leaving it clears the bar. The
// tooltip carries the same text, and the Enter and Leave events are sent directly, with no real
// mouse.
TEST_F(MainWindowTest, StatusBarShowsTheHintOfTheButtonUnderTheMouse) {
  auto w = MakeWindow();
  w->show();
  const std::pair<QToolButton*, std::string> buttons[] = {{w->SpeedButton1, "Add Files to List"},
                                                           {w->SpeedButton2, "Delete File From List"},
                                                           {w->SpeedButton3, "Start Conversion"}};
  for (const auto& [button, hint] : buttons) {
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(w->statusBar()->currentMessage().toStdString(), hint);
    EXPECT_EQ(button->toolTip().toStdString(), hint);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
  }
}

// Adding by dialog drops paths repeated within one selection or already listed. The file-type
// warning runs once for a batch that adds unsupported names.
TEST_F(MainWindowTest, AddingByDialogSkipsListedFilesAndWarnsOnce) {
  auto w = MakeWindow();
  // "/docs/c" has no extension and "/docs/b.log" an unknown one. Both are listed, but together
  // they raise a single warning.
  prompts_.filesToSelect = {"/docs/a.rtf", "/docs/b.log", "/docs/c", "/docs/a.rtf"};
  w->AddFiles1->trigger();  // the pop-up item reaches the same handler as the button
  EXPECT_EQ(Items(*w), (QStringList{"/docs/a.rtf", "/docs/b.log", "/docs/c"}));
  EXPECT_EQ(prompts_.execs, std::vector<std::string>{"frmExportWarning"});

  // Already listed: not added again, and no warning for it.
  prompts_.execs.clear();
  prompts_.filesToSelect = {"/docs/b.log", "/docs/d.Htm"};
  w->SpeedButton1->click();
  EXPECT_EQ(Items(*w), (QStringList{"/docs/a.rtf", "/docs/b.log", "/docs/c", "/docs/d.Htm"}));
  EXPECT_TRUE(prompts_.execs.empty());
  // selectCalls counts the file-dialog requests, one per add.
  EXPECT_EQ(prompts_.selectCalls, 2);
}

// The duplicate check is case-sensitive, so both spellings are kept as separate entries.
TEST_F(MainWindowTest, NamesDifferingInCaseAreDifferentFiles) {
  auto w = MakeWindow();
  prompts_.filesToSelect = {"/docs/a.rtf", "/Docs/A.RTF"};
  w->SpeedButton1Click();
  EXPECT_EQ(Items(*w), (QStringList{"/docs/a.rtf", "/Docs/A.RTF"}));
}

// Dropping filters duplicates the same way, and b.log with c.dat together give one warning.
TEST_F(MainWindowTest, DroppingFilesSkipsListedOnesAndWarnsOnce) {
  auto w = MakeWindow();
  DropOnList(*w, {"/docs/a.txt", "/docs/b.log", "/docs/c.dat", "/docs/a.txt"});
  EXPECT_EQ(Items(*w), (QStringList{"/docs/a.txt", "/docs/b.log", "/docs/c.dat"}));
  EXPECT_EQ(prompts_.execs, std::vector<std::string>{"frmExportWarning"});

  // An already listed file with an unknown extension still warns, although nothing is added.
  prompts_.execs.clear();
  // Unlike adding by dialog, a drop still warns for an unsupported extension even when that file
  // is already listed and nothing is added.
  DropOnList(*w, {"/docs/b.log"});
  EXPECT_EQ(Items(*w).size(), 3);
  EXPECT_EQ(prompts_.execs, std::vector<std::string>{"frmExportWarning"});
}

// OnExec ticks the warning's tick box before accepting. After that, further drops and dialog adds
// on this window show no warning, but a newly made window starts with the warning on again.
TEST_F(MainWindowTest, DoNotShowWarningAgainLastsForTheRun) {
  auto w = MakeWindow();
  prompts_.OnExec = [](QDialog& d) {
    static_cast<app::TfrmExportWarning&>(d).showWarning->setChecked(true);
    return QDialog::Accepted;
  };
  w->DropFilesDropFiles({"/docs/a.log"});
  EXPECT_TRUE(w->ShowWarning);
  w->DropFilesDropFiles({"/docs/b.log"});
  prompts_.filesToSelect = {"/docs/c.log"};
  w->SpeedButton1Click();
  // Three unsupported files across three adds produced a single run of the warning.
  EXPECT_EQ(prompts_.execs.size(), 1u);

  // A new start shows it again.
  prompts_.OnExec = nullptr;
  auto restarted = MakeWindow();
  restarted->DropFilesDropFiles({"/docs/a.log"});
  EXPECT_EQ(prompts_.execs.size(), 2u);
}

// Deleting with no selection only shows "No Files Selected" and leaves all four entries. With
// items 1 and 3 (b and e) selected, a and c remain, and Delete All empties the list.
TEST_F(MainWindowTest, DeletingSelectedAndAllFiles) {
  auto w = MakeWindow();
  w->DropFilesDropFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/e.txt"});
  w->DeleteSelected1->trigger();
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"No Files Selected"});
  EXPECT_EQ(w->FileList->count(), 4);

  w->FileList->item(1)->setSelected(true);
  w->FileList->item(3)->setSelected(true);
  w->SpeedButton2->click();
  EXPECT_EQ(Items(*w), (QStringList{"/d/a.txt", "/d/c.txt"}));

  w->DeleteAll1->trigger();
  EXPECT_EQ(w->FileList->count(), 0);
}

// The pop-up item and the button each give the empty-list message once, two messages in all.
TEST_F(MainWindowTest, GenerateWithAnEmptyListTellsTheUser) {
  auto w = MakeWindow();
  w->GenerateFiles1->trigger();
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"No Files added to the list to convert to PDF"});
  w->SpeedButton3->click();
  EXPECT_EQ(prompts_.messages.size(), 2u);
}

// About runs the dialog named AboutBox through prompts. The web-site item shows the connection
// message and opens the URL, and Exit hides the window.
TEST_F(MainWindowTest, AboutWebsiteAndExit) {
  auto w = MakeWindow();
  w->show();
  w->About1->trigger();
  EXPECT_EQ(prompts_.execs, std::vector<std::string>{"AboutBox"});

  w->VisitOstraneWebsite1->trigger();
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"Make sure you are connected to the internet then press ok."});
  EXPECT_EQ(prompts_.urls, std::vector<std::string>{"https://www.ostrane.com"});

  w->Exit1->trigger();
  EXPECT_FALSE(w->isVisible());
}

// Help looks for kelvra.hlp in the program's folder. If it is missing, a not-found message naming
// the full path appears and nothing is opened; once it exists, it is opened at the welcome anchor.
TEST_F(MainWindowTest, HelpOpensTheHelpFileBesideTheProgramAtWelcome) {
  auto w = MakeWindow();
  w->Help2->trigger();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0], "The help file " + dir_.file("kelvra.hlp") + " was not found.");
  EXPECT_TRUE(prompts_.help.empty());

  WriteFile(dir_.file("kelvra.hlp"), "<html><body><a name=\"welcome\"></a>Hi</body></html>");
  w->Help2->trigger();
  EXPECT_EQ(prompts_.help, std::vector<std::string>{dir_.file("kelvra.hlp") + "#welcome"});
}

// A host that remembers whether the window's controls were usable while it worked.
class ProbeHost : public app::ConversionHost {
 public:
  void Clear() override {}
  // Called once per file in a run. It records whether the central widget and menu bar were both
  // enabled, then tries to start another run and close the window, which the busy window must
  // refuse.
  void LoadFromFile(const std::string&) override {
    controlsEnabled.push_back(window->centralWidget()->isEnabled() && window->menuBar()->isEnabled());
    // A second run, closing and deleting cannot happen under the running one.
    window->SpeedButton3Click();
    window->close();
  }
  // Set by the test after the window is made, because the host is moved into parts and owned by
  // the window.
  app::TfrmMain* window = nullptr;
  std::vector<bool> controlsEnabled;
};

class RecordingPrint : public app::ConversionExport {
 public:
  // Holds a reference, so the vector must outlive every export made from it.
  explicit RecordingPrint(std::vector<std::string>& printed) : printed_(printed) {}
  void Print(const std::string& name) override {
    // Any name containing "fail" throws Exception instead of being recorded, which makes that
    // file's export fail.
    if (name.find("fail") != std::string::npos) throw Exception("engine failure");
    printed_.push_back(name);
  }

 private:
  std::vector<std::string>& printed_;
};

// Two files run through ProbeHost. Both loads saw the controls disabled, both PDFs were printed,
// and the attempts at a nested run and at closing changed nothing and showed no error. The
// controls are enabled again afterwards.
TEST_F(MainWindowTest, EveryControlIsDisabledWhileARunGoesOn) {
  auto hostOwned = std::make_unique<ProbeHost>();
  ProbeHost* host = hostOwned.get();
  std::vector<std::string> printed;
  app::TMainWindowParts parts;
  parts.host = std::move(hostOwned);
  // Every run gets a RecordingPrint in place of the real export.
  parts.exportFor = [&](TWPCustomPDFExport&) { return std::make_unique<RecordingPrint>(printed); };
  auto w = MakeWindow(std::move(parts));
  host->window = w.get();
  w->show();
  w->DropFilesDropFiles({"/d/a.txt", "/d/b.txt"});
  w->SpeedButton3->click();
  EXPECT_EQ(host->controlsEnabled, (std::vector<bool>{false, false}));
  // Each output keeps the input's folder and name with the extension replaced by ".PDF", so
  // /d/a.txt gives /d/a.PDF.
  EXPECT_EQ(printed, (std::vector<std::string>{"/d/a.PDF", "/d/b.PDF"}));
  EXPECT_TRUE(w->isVisible()) << "closing is refused during a run";
  EXPECT_TRUE(w->centralWidget()->isEnabled());
  EXPECT_TRUE(w->menuBar()->isEnabled());
  EXPECT_TRUE(prompts_.errors.empty());
}

// a.txt converts and leaves the list. fail.txt throws, the error box shows "engine failure", and
// fail.txt and c.txt stay listed. Afterwards no child named frmProgress remains and the controls
// are enabled again.
TEST_F(MainWindowTest, ExportFailureShowsTheErrorBoxAndKeepsTheFiles) {
  std::vector<std::string> printed;
  app::TMainWindowParts parts;
  parts.exportFor = [&](TWPCustomPDFExport&) { return std::make_unique<RecordingPrint>(printed); };
  auto w = MakeWindow(std::move(parts));
  const std::string a = dir_.file("a.txt"), b = dir_.file("fail.txt"), c = dir_.file("c.txt");
  for (const std::string& f : {a, b, c}) WriteFile(f, "text");
  w->DropFilesDropFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
  w->GenerateFiles1->trigger();
  EXPECT_EQ(prompts_.errors, std::vector<std::string>{"engine failure"});
  EXPECT_EQ(Items(*w), (QStringList{QString::fromStdString(b), QString::fromStdString(c)}));
  EXPECT_TRUE(w->findChildren<QDialog*>(QStringLiteral("frmProgress")).isEmpty());
  EXPECT_TRUE(w->centralWidget()->isEnabled());
}

}  // namespace
}  // namespace kelvra::test
