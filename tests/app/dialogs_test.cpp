// The small windows: output method, progress, about box, file-type warning, help, open dialog.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/output_form.h"
#include "app/progress_form.h"
#include "app/warning_form.h"
#include "app_test_support.h"

namespace kelvra::test {
namespace {

// Collects the non-empty text of every label and every button below w, recursively and labels
// first. Duplicates and order are kept, but callers only ask whether a caption is present
// anywhere, so a test need not know which widget shows it.
QStringList Texts(const QWidget& w) {
  QStringList texts;
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
    if (!b->text().isEmpty()) texts << b->text();
  return texts;
}

// The output-method dialog starts on the first radio button with a read-only folder field. The
// folder label, browse button and field are enabled only while the second method is chosen.
TEST(DialogsTest, OutputDialog) {
  FakePrompts prompts;
  app::TfrmOutput d(nullptr, prompts);
  EXPECT_EQ(d.windowTitle().toStdString(), "Kelvra - Output");
  const QStringList texts = Texts(d);
  for (const char* t : {"Select Output Method (Files will have the same file name but the pdf extension)",
                        "Same as Input File", "Output to One Folder", "Output Folder:", "Generate", "Cancel"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
  EXPECT_TRUE(d.RadioButton1->isChecked());
  EXPECT_TRUE(d.Edit1->isReadOnly());
  EXPECT_EQ(d.SpeedButton1->toolTip().toStdString(), "Add Files");
  // The folder controls follow the choice of method.
  for (QWidget* c : std::initializer_list<QWidget*>{d.Label2, d.SpeedButton1, d.Edit1}) EXPECT_FALSE(c->isEnabled());
  // Choosing the second method enables all three folder controls. Going back to the first disables
  // them again, which is checked here through the field alone.
  d.RadioButton2->click();
  for (QWidget* c : std::initializer_list<QWidget*>{d.Label2, d.SpeedButton1, d.Edit1}) EXPECT_TRUE(c->isEnabled());
  d.RadioButton1->click();
  EXPECT_FALSE(d.Edit1->isEnabled());

  // With the second method chosen, the browse button asks prompts for a folder. Until
  // folderToBrowse is given a value, the request counts as cancelled and the typed "/before"
  // survives.
  d.RadioButton2->click();
  d.Edit1->setText("/before");
  d.SpeedButton1->click();  // browser cancelled: the field stays
  EXPECT_EQ(d.Edit1->text().toStdString(), "/before");
  // Once prompts answers "/chosen", the browse result replaces whatever the field held.
  prompts.folderToBrowse = "/chosen";
  d.SpeedButton1->click();
  EXPECT_EQ(d.Edit1->text().toStdString(), "/chosen");

  // Generate and Cancel are the dialog's results.
  d.show();
  // Generate ends the shown dialog with Accepted. The accept hides it, so it is shown again before
  // Cancel ends it with Rejected.
  d.GenerateButton->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  d.show();
  d.CancelButton->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
}

// The progress window stays on top and has no close button or system menu. Escape and close()
// leave it open, and Cancelled turns true only through its cancel button.
TEST(DialogsTest, ProgressWindowIgnoresEscAndCloseAndOnlyCancelSetsTheFlag) {
  app::TfrmProgress p(nullptr);
  EXPECT_EQ(p.windowTitle().toStdString(), "Building PDF Files");
  EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(p.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(p.windowFlags() & Qt::WindowSystemMenuHint);
  const QStringList texts = Texts(p);
  for (const char* t : {"Working On:", "Operation:", "0%", "100%", "Overall Progress", "Cancel"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
  EXPECT_EQ(p.ProgressBar->minimum(), 0);
  // The copy animation is inactive until the run turns it on.
  EXPECT_FALSE(p.Animate1->Active());

  p.show();
  // Escape is swallowed and close() returns false with the window still visible. Neither of them
  // sets Cancelled.
  QTest::keyClick(&p, Qt::Key_Escape);
  EXPECT_TRUE(p.isVisible());
  EXPECT_FALSE(p.close());
  EXPECT_TRUE(p.isVisible());
  EXPECT_FALSE(p.Cancelled());
  // Button1 is the only path checked here that sets Cancelled.
  p.Button1->click();
  EXPECT_TRUE(p.Cancelled());

  // While active, the animation advances while events are processed. After 200 ms it is past frame
  // 0 but short of kStopFrame, and deactivating it resets it to frame 0.
  p.Animate1->SetActive(true);
  EXPECT_TRUE(p.Animate1->Active());
  QTest::qWait(200);
  EXPECT_GT(p.Animate1->Frame(), 0);
  EXPECT_LT(p.Animate1->Frame(), app::TCopyAnimation::kStopFrame);
  p.Animate1->SetActive(false);
  EXPECT_EQ(p.Animate1->Frame(), 0);
}

// The about box shows a bold product name, the version line and OK as the default button. Its
// comments label is underlined with a pointing-hand cursor so that it reads as a link.
TEST(DialogsTest, AboutBoxAndItsLink) {
  FakePrompts prompts;
  app::TAboutBox box(nullptr, prompts);
  EXPECT_EQ(box.windowTitle().toStdString(), "About");
  EXPECT_EQ(box.ProductName->text().toStdString(), "Kelvra");
  EXPECT_TRUE(box.ProductName->font().bold());
  EXPECT_EQ(box.Version->text().toStdString(), "Version 1.2");
  EXPECT_TRUE(box.OKButton->isDefault());
  EXPECT_TRUE(box.Comments->font().underline());
  EXPECT_EQ(box.Comments->cursor().shape(), Qt::PointingHandCursor);
  box.show();
  // One left click on the comments label shows the connect-to-the-internet message through prompts
  // and asks prompts to open the web site, each exactly once.
  QTest::mouseClick(box.Comments, Qt::LeftButton);
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"Make sure you are connected to the internet then press ok."});
  EXPECT_EQ(prompts.urls, std::vector<std::string>{"https://www.ostrane.com"});
}

// The about box centres itself on the available area of the owner's screen rather than over its
// owner window.
TEST(DialogsTest, AboutBoxIsCentredOnTheScreenNotOnItsOwner) {
  FakePrompts prompts;
  QWidget owner;
  // The owner sits at the top-left corner, 200 by 150 pixels, so its centre is near (100, 75) and
  // far from the screen centre. The last check then proves the box did not follow the owner.
  owner.setGeometry(0, 0, 200, 150);
  owner.show();
  app::TAboutBox box(&owner, prompts);
  box.show();
  // Lets the pending show and move events run so that the box's final position is what gets
  // measured.
  QApplication::processEvents();
  const QPoint screenCentre = owner.screen()->availableGeometry().center();
  // Allows up to 2 pixels of rounding between the box's frame centre and the screen centre.
  EXPECT_LE((box.frameGeometry().center() - screenCentre).manhattanLength(), 2);
  EXPECT_GT((box.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 50);
}

TEST(DialogsTest, FileTypeWarningTexts) {
  app::TfrmExportWarning w(nullptr);
  EXPECT_EQ(w.windowTitle().toStdString(), "Export Warning");
  EXPECT_EQ(w.Heading->text().toStdString(), "File Type Warning");
  EXPECT_TRUE(w.Heading->font().bold());
  EXPECT_EQ(w.Text1->text().toStdString(),
            "Kelvra will only open rtf and txt files and also has limited html support.");
  EXPECT_EQ(w.Text2->text().toStdString(),
            "If you try to open any other file extensions such as log it will try to open them in text mode. If the "
            "input file is binary for example it will produce rubish in the PDF file.");
  EXPECT_EQ(w.Text3->text().toStdString(),
            "We let you try to open any file just incase it is a valid file. Such as programming files and server "
            "log files for example.");
  EXPECT_EQ(w.showWarning->text().toStdString(), "Do not show warning again");
  // The tick box starts cleared, so the warning keeps appearing until the user ticks it.
  EXPECT_FALSE(w.showWarning->isChecked());
  EXPECT_EQ(w.CloseButton->text().toStdString(), "Close");
  w.show();
  w.CloseButton->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

// ConfigureOpenDialog sets the title, multi-selection of existing files and exactly four name
// filters, with All Files first and preselected.
TEST(DialogsTest, OpenDialogTitleModeAndFilters) {
  QFileDialog d;
  app::ConfigureOpenDialog(d);
  EXPECT_EQ(d.windowTitle().toStdString(), "Select files to add to list");
  EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles);
  ASSERT_EQ(d.nameFilters().size(), 4);
  EXPECT_TRUE(d.nameFilters()[0].startsWith("All Files(*.*)"));
  // The All Files filter must end with (*), the pattern that also matches names containing no dot,
  // which *.* alone would not.
  EXPECT_TRUE(d.nameFilters()[0].endsWith("(*)")) << "dot-less names are listed too";
  EXPECT_TRUE(d.nameFilters()[1].startsWith("Html Files(*.htm;*.html)"));
  EXPECT_TRUE(d.nameFilters()[2].startsWith("Text Files(*.txt)"));
  EXPECT_TRUE(d.nameFilters()[3].startsWith("Rich Text Files(*.rtf)"));
  EXPECT_TRUE(d.selectedNameFilter().startsWith("All Files(*.*)"));
}

// Show opens the help file at the named anchor. A second call for the same owner returns the
// window it already made instead of creating another.
TEST(DialogsTest, HelpWindowShowsTheShippedHelpFileAtWelcome) {
  // The help path is built at compile time from the build's binary-directory macro by string
  // literal concatenation.
  const QString shipped = QString::fromUtf8(KELVRA_BIN_DIR "/kelvra.hlp");
  ASSERT_TRUE(QFileInfo(shipped).isFile()) << "the help file is copied beside the program";
  QWidget owner;
  app::THelpWindow* help = app::THelpWindow::Show(&owner, shipped, "welcome");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // Text from two separate topics proves that the whole file was loaded, not only the welcome
  // anchor.
  EXPECT_TRUE(help->Browser()->toPlainText().contains("Welcome to Kelvra"));
  EXPECT_TRUE(help->Browser()->toPlainText().contains("Adding files"));
  // A second request reuses the window.
  EXPECT_EQ(app::THelpWindow::Show(&owner, shipped, "options"), help);
}

}  // namespace
}  // namespace kelvra::test
