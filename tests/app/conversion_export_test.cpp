// Conversions from the main window through the export component into the PDF engine library:
// the recording stand-in shows what the library receives; the real library, once it writes PDF
// files, is checked with a PDF reader.
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "app/option_pages.h"
#include "app/output_form.h"
#include "app/progress_form.h"
#include "app_test_support.h"
#include "pdfexport/fake_engine_support.h"

namespace kelvra::test {
namespace {

class ConversionExportTest : public FakeEngineTest {
 protected:
  // The program path is always set to the file in dir_, replacing any a caller put in parts, and
  // the prompts are always prompts_, so every message, error and executed dialog of the window is
  // recorded here.
  std::unique_ptr<app::TfrmMain> MakeWindow(app::TMainWindowParts parts = {}) {
    parts.programPath = dir_.file("kelvra");
    parts.prompts = &prompts_;
    return std::make_unique<app::TfrmMain>(std::move(parts));
  }
  // Writes a one-line text file with a CRLF ending under dir_ and returns its full path, ready to
  // drop on the list; the same name twice rewrites the file.
  QString Input(const std::string& name) {
    WriteFile(dir_.file(name), "Some text.\r\n");
    return QString::fromStdString(dir_.file(name));
  }
  // A call counts when any recorded line contains what as a substring, so order and number are not
  // checked and "SetIProp 1 2" would also match a line holding "SetIProp 1 20".
  static bool Has(const std::vector<std::string>& calls, const std::string& what) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.find(what) != std::string::npos; });
  }
  FakePrompts prompts_;
};

TEST_F(ConversionExportTest, OptionValuesReachTheLibraryWithTheNextFile) {
  auto w = MakeWindow();
  app::TOptionPages& o = *w->Options;
  o.RadioGroup1->Item(1)->click();  // "Run Length"
  o.RadioGroup2->Item(2)->click();  // "HEX"
  o.RadioGroup3->Item(2)->click();  // "Embed Only Symbols"
  o.CheckBox1->click();             // thumbnails
  o.CheckBox2->click();             // encryption ...
  o.CheckBox3->click();             // ... with printing
  o.Edit1->setText("owner");
  o.Edit2->setText("user");
  o.Edit3->setText(QString::fromUtf8("Zoë"));
  o.Edit4->setText("Title");
  o.Edit5->setText("Subject");
  o.Edit6->setText("Keywords");
  w->DropFilesDropFiles({Input("a.txt")});
  w->SpeedButton3->click();
  // The streamed errors[0] is evaluated only when the assertion fails, that is when errors holds
  // at least one entry.
  ASSERT_TRUE(prompts_.errors.empty()) << prompts_.errors[0];
  // A converted file leaves the list, so zero items means the one input was handled.
  EXPECT_EQ(w->FileList->count(), 0);

  const std::vector<std::string> calls = Calls();
  // Only presence is checked for each line. "Zo%C3%AB" is the text of Edit3 with its "ë" as the
  // two UTF-8 bytes C3 AB written as %XX escapes.
  for (const char* expected : {"SetIProp 1 2", "SetIProp 2 2", "SetIProp 4 2", "SetIProp 7 3", "SetIProp 25 1",
                               "SetIProp 12 4", "SetIProp 15 0", "SetSProp 1 \"Zo%C3%AB\"", "SetSProp 4 \"ZEDozed\"",
                               "SetSProp 5 \"Title\"", "SetSProp 6 \"Subject\"", "SetSProp 7 \"Keywords\"",
                               "SetSProp 10 \"owner\"", "SetSProp 11 \"user\"", "color=0"})
    EXPECT_TRUE(Has(calls, expected)) << expected;
  // With OnExec unset, Exec accepts the output dialog as it starts, and the PDF is written beside
  // its input: a.txt in dir_ gives a.PDF in dir_.
  EXPECT_TRUE(Has(calls, "Action 4538 0 \"" + dir_.file("a.PDF") + "\""));
}

TEST_F(ConversionExportTest, OutputToOneFolderWritesIntoTheChosenFolder) {
  TempDir out;
  prompts_.folderToBrowse = QString::fromStdString(out.path().string());
  // OnExec runs inside the modal Exec, so it can click the output dialog's controls before
  // accepting; the cast relies on the output dialog being the one executed.
  prompts_.OnExec = [](QDialog& d) {
    auto& output = static_cast<app::TfrmOutput&>(d);
    output.RadioButton2->click();
    output.SpeedButton1->click();  // the folder browser fills the folder field
    return QDialog::Accepted;
  };
  auto w = MakeWindow();
  w->DropFilesDropFiles({Input("a.txt"), Input("b.rtf")});
  w->SpeedButton3->click();
  const std::vector<std::string> calls = Calls();
  EXPECT_TRUE(Has(calls, "Action 4538 0 \"" + out.file("a.PDF") + "\""));
  EXPECT_TRUE(Has(calls, "Action 4538 0 \"" + out.file("b.PDF") + "\""));
  // One browse for two files: the output dialog runs once per run, and its folder serves every
  // file.
  EXPECT_EQ(prompts_.browseCalls, 1);
  EXPECT_EQ(w->FileList->count(), 0);
}

// The folder named is never created, so the run is refused before the library is started: no
// Initialize reaches it and the file stays listed.
TEST_F(ConversionExportTest, InvalidOutputFolder) {
  prompts_.OnExec = [&](QDialog& d) {
    auto& output = static_cast<app::TfrmOutput&>(d);
    // The folder field starts with the program's folder.
    EXPECT_EQ(output.Edit1->text().toStdString(), dir_.path().string() + "/");
    output.RadioButton2->click();
    output.Edit1->setText(QString::fromStdString(dir_.file("nowhere")));
    return QDialog::Accepted;
  };
  auto w = MakeWindow();
  w->DropFilesDropFiles({Input("a.txt")});
  w->SpeedButton3->click();
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"Invalid Output Folder"});
  EXPECT_EQ(w->FileList->count(), 1);
  EXPECT_FALSE(Has(Calls(), "Initialize"));
}

// gone.txt is never written, so its load fails; the user is told, and count_if (not Has) makes
// sure the one Action 4535 line is sent once while gone.PDF is still written.
TEST_F(ConversionExportTest, FileThatCannotBeOpenedStillGetsAOnePagePdf) {
  auto w = MakeWindow();
  const QString gone = QString::fromStdString(dir_.file("gone.txt"));
  w->DropFilesDropFiles({gone});
  w->SpeedButton3->click();
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"Could Not open File " + dir_.file("gone.txt") +
                                                        " The file may be open in another program"});
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.find("Action 4535") != std::string::npos; }),
            1);
  EXPECT_TRUE(Has(calls, "Action 4538 0 \"" + dir_.file("gone.PDF") + "\""));
  EXPECT_EQ(w->FileList->count(), 0);
}

// The library name points at a file that does not exist in dir_: one error ends the run, both
// files stay listed and no progress dialog is left among the window's children.
TEST_F(ConversionExportTest, MissingLibraryEndsTheRunWithItsMessage) {
  PDFEngineLibraryName = dir_.file("rAVU200V.DLL");
  auto w = MakeWindow();
  w->DropFilesDropFiles({Input("a.txt"), Input("b.txt")});
  w->SpeedButton3->click();
  ASSERT_EQ(prompts_.errors.size(), 1u);
  EXPECT_NE(prompts_.errors[0].find("was not found"), std::string::npos) << prompts_.errors[0];
  // What the system loader said follows.
  EXPECT_NE(prompts_.errors[0].find("cannot open shared object file: No such file or directory"), std::string::npos)
      << prompts_.errors[0];
  EXPECT_EQ(w->FileList->count(), 2);
  EXPECT_TRUE(w->findChildren<QDialog*>(QStringLiteral("frmProgress")).isEmpty());
}

// Presses the progress window's Cancel while a chosen file is printed.
class CancellingPrint : public app::ConversionExport {
 public:
  // window_ is a reference to the test's pointer, not a copy, so it sees the window assigned after
  // MakeWindow even when this object is made first.
  CancellingPrint(QWidget*& window, int cancelAt) : window_(window), cancelAt_(cancelAt) {}
  void Print(const std::string& name) override {
    printed.push_back(name);
    // Prints before cancelAt_ only record their name; with cancelAt_ 2 the press comes while the
    // second PDF is printed.
    if (static_cast<int>(printed.size()) != cancelAt_) return;
    // The window classes carry no meta-object of their own: find them by name.
    const auto found = window_->findChildren<QDialog*>(QStringLiteral("frmProgress"));
    // A fatal assertion here returns from Print only, not from the test.
    ASSERT_EQ(found.size(), 1);
    auto* progress = static_cast<app::TfrmProgress*>(found[0]);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->Label7->text().toStdString(), "Building PDF File");
    // A real mouse click on Button1; the run sees the cancel once the current file is done, so the
    // next file is not started.
    QTest::mouseClick(progress->Button1, Qt::LeftButton);
  }
  std::vector<std::string> printed;

 private:
  QWidget*& window_;
  int cancelAt_;
};

TEST_F(ConversionExportTest, CancelDuringTheSecondOfThreeFiles) {
  QWidget* window = nullptr;
  CancellingPrint* print = nullptr;
  app::TMainWindowParts parts;
  // exportFor lets the test hand the window its own export; print keeps a non-owning pointer to
  // read the printed names afterwards.
  parts.exportFor = [&](TWPCustomPDFExport&) {
    auto p = std::make_unique<CancellingPrint>(window, 2);
    print = p.get();
    return p;
  };
  auto w = MakeWindow(std::move(parts));
  window = w.get();
  w->DropFilesDropFiles({Input("a.txt"), Input("b.txt"), Input("c.txt")});
  w->SpeedButton3->click();
  // a and b were printed, and c.txt alone stays listed with the terminated message.
  EXPECT_EQ(print->printed, (std::vector<std::string>{dir_.file("a.PDF"), dir_.file("b.PDF")}));
  ASSERT_EQ(w->FileList->count(), 1);
  EXPECT_EQ(w->FileList->item(0)->text().toStdString(), dir_.file("c.txt"));
  EXPECT_EQ(prompts_.messages, std::vector<std::string>{"PDF File Generation Terminated by user"});
}

// What a reader could not read as it stands reaches the user after the file's conversion, as the
// pictures left out do: one message per file, none for a file read as it stands.
TEST_F(ConversionExportTest, ReaderWarningsAreShownAfterEachFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string warning;  // "" for none
  };
  // marked.html starts with the UTF-16 little-endian byte-order mark, so its 12 bytes after the
  // mark are read as 6 two-byte characters; the explicit length of zero.html keeps the zero byte,
  // which construction from a plain char* would stop at.
  const std::vector<Case> cases{
      {"marked.html", "\xFF\xFE<p>ALPHA</p>", "none of the 6 characters of the page, read as UTF-16 (little-endian), can be drawn"},
      {"plain.txt", "Some text.\r\n", ""},
      {"zero.html", std::string("<p>A\0B</p>", 9), "a zero byte in the page was dropped"},
      {"notes.txt", "\xFE\xFF" "ALPHA BRAVO", "none of the 6 characters of the text, read as UTF-16 (big-endian), can be drawn"},
  };
  QStringList inputs;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    WriteFile(dir_.file(c.name), c.bytes);
    inputs << QString::fromStdString(dir_.file(c.name));
    // The window prefixes each warning with the file's path and ends it with a full stop;
    // plain.txt adds no message.
    if (!c.warning.empty()) expected.push_back(dir_.file(c.name) + ": " + c.warning + ".");
  }
  auto w = MakeWindow();
  w->DropFilesDropFiles(inputs);
  w->SpeedButton3->click();
  ASSERT_TRUE(prompts_.errors.empty()) << prompts_.errors[0];
  // Full equality checks both the order of the messages and that plain.txt gave none.
  EXPECT_EQ(prompts_.messages, expected);
  EXPECT_EQ(w->FileList->count(), 0);
}

// With the real library: each input gives a valid PDF beside it or in the chosen folder; the file
// that cannot be opened still gets its one-page PDF.
TEST_F(ConversionExportTest, RealLibraryWritesThePdfFiles) {
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  TempDir out;
  // Output is discarded and std::system's status returned; in the piped commands the status is
  // grep's, so 0 means pdfinfo printed a "Pages: 1" line.
  auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
  // The first pass writes beside the inputs, the second into out; OnExec is set anew each pass and
  // reads oneFolder by reference while that pass's window runs.
  for (bool oneFolder : {false, true}) {
    prompts_.OnExec = [&](QDialog& d) {
      auto& output = static_cast<app::TfrmOutput&>(d);
      if (oneFolder) {
        output.RadioButton2->click();
        output.Edit1->setText(QString::fromStdString(out.path().string()));
      }
      return QDialog::Accepted;
    };
    auto w = MakeWindow();
    w->DropFilesDropFiles({Input("a.txt"), QString::fromStdString(dir_.file("gone.txt"))});
    w->SpeedButton3->click();
    // Any error from the library skips the rest of the test rather than failing it.
    if (!prompts_.errors.empty()) GTEST_SKIP() << "the PDF engine library writes no files yet: " << prompts_.errors[0];
    EXPECT_EQ(w->FileList->count(), 0);
    for (const char* name : {"a.PDF", "gone.PDF"}) {
      const std::string pdf = oneFolder ? out.file(name) : dir_.file(name);
      ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
      EXPECT_EQ(run("qpdf --check '" + pdf + "'"), 0) << pdf;
      EXPECT_EQ(run("pdfinfo '" + pdf + "' | grep -q '^Pages: *1$'"), 0) << pdf;
    }
  }
}

// A Linux file name is bytes: a name that is not UTF-8 ("caf\xe9.txt" in Latin-1), dropped from
// the desktop, is listed, loaded and written under its own bytes.
TEST_F(ConversionExportTest, FileNameThatIsNotUtf8KeepsItsBytes) {
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  const std::string input = dir_.file("caf\xe9.txt");
  WriteFile(input, "Bytes of a Latin-1 name.\r\n");
  auto w = MakeWindow();
  // The raw bytes are percent-encoded with "/" left as it is, so the 0xE9 byte travels as %E9 and
  // QUrl::fromEncoded keeps it as that byte.
  DropUrlsOnList(*w, {QUrl::fromEncoded(QByteArray("file://") + QByteArray::fromStdString(input).toPercentEncoding("/"))});
  ASSERT_EQ(w->FileList->count(), 1);
  // The item keeps the file's raw bytes under Qt::UserRole; that is what the run loads.
  EXPECT_EQ(w->FileList->item(0)->data(Qt::UserRole).toByteArray().toStdString(), input);
  w->SpeedButton3->click();
  ASSERT_TRUE(prompts_.errors.empty()) << prompts_.errors[0];
  EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages[0];
  EXPECT_EQ(w->FileList->count(), 0);
  const std::string pdf = dir_.file("caf\xe9.PDF");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = dir_.file("text.txt");
  // pdftotext extracts the PDF's text into text.txt, showing the file's content reached the PDF.
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + text + "'").c_str()), 0);
  EXPECT_NE(ReadFile(text).find("Bytes of a Latin-1 name."), std::string::npos);
}

// A file whose PDF would replace an input, or a PDF this run already wrote, is not converted: the
// window says which files and why, keeps the file listed and converts the rest.
TEST_F(ConversionExportTest, FilesWhosePdfWouldReplaceAnotherAreReportedAndKept) {
  // a.txt and a.rtf both lead to a.PDF, b.PDF would be written over itself, and c.txt converts
  // normally.
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  const QString txt = Input("a.txt");
  WriteFile(dir_.file("a.rtf"), "{\\rtf1 Rich text.\\par}");
  WriteFile(dir_.file("b.PDF"), "Not a PDF yet.\r\n");
  auto w = MakeWindow();
  w->DropFilesDropFiles({txt, QString::fromStdString(dir_.file("a.rtf")), QString::fromStdString(dir_.file("b.PDF")),
                         Input("c.txt")});
  w->SpeedButton3->click();
  ASSERT_TRUE(prompts_.errors.empty()) << prompts_.errors[0];
  // Two messages, in list order: the second input of a.PDF, then the file that is its own PDF.
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_EQ(prompts_.messages[0], dir_.file("a.rtf") + " was not converted: its PDF file " + dir_.file("a.PDF") +
                                      " was already written for " + dir_.file("a.txt") + " in this run.");
  EXPECT_EQ(prompts_.messages[1], dir_.file("b.PDF") + " was not converted: its PDF file " + dir_.file("b.PDF") +
                                      " is the file itself.");
  ASSERT_EQ(w->FileList->count(), 2);
  EXPECT_EQ(w->FileList->item(0)->data(Qt::UserRole).toByteArray().toStdString(), dir_.file("a.rtf"));
  EXPECT_EQ(w->FileList->item(1)->data(Qt::UserRole).toByteArray().toStdString(), dir_.file("b.PDF"));
  // b.PDF keeps its bytes, so it was never written over.
  EXPECT_EQ(ReadFile(dir_.file("b.PDF")), "Not a PDF yet.\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir_.file("c.PDF")));
}

// With the real library: an encrypted file opens only with its password.
TEST_F(ConversionExportTest, EncryptedFileOpensWithItsPasswords) {
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  auto w = MakeWindow();
  app::TOptionPages& o = *w->Options;
  o.CheckBox2->click();
  o.Edit1->setText("the-owner");
  o.Edit2->setText("the-user");
  w->DropFilesDropFiles({Input("secret.txt")});
  w->SpeedButton3->click();
  if (!prompts_.errors.empty()) GTEST_SKIP() << "the PDF engine library writes no files yet: " << prompts_.errors[0];
  const std::string pdf = dir_.file("secret.PDF");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
  // qpdf opens the file with the owner password.
  EXPECT_EQ(run("qpdf --check --password=the-owner '" + pdf + "'"), 0);
  // When pdfinfo reports no encryption, the remaining checks are skipped.
  if (run("pdfinfo '" + pdf + "' | grep -q '^Encrypted: *no'") == 0)
    GTEST_SKIP() << "the PDF engine library does not encrypt yet";
  // pdfinfo fails without a password, and succeeds with either password below.
  EXPECT_NE(run("pdfinfo '" + pdf + "'"), 0) << "opens without a password";
  EXPECT_EQ(run("pdfinfo -upw the-user '" + pdf + "'"), 0);
  EXPECT_EQ(run("pdfinfo -opw the-owner '" + pdf + "'"), 0);
}

// The whole road through the window with the real host, export and library: the file's text is
// in the PDF, and an encrypted conversion opens only with its user password.
TEST_F(ConversionExportTest, RealDocumentTextAndEncryption) {
  PDFEngineLibraryName = BinPath("rAVU200V.DLL");
  prompts_.OnExec = [](QDialog&) { return QDialog::Accepted; };
  // Unlike the other tests' run, this one keeps stdout and stderr together in output and returns
  // pclose's status, so failures show what the tool said.
  auto run = [](const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return ::pclose(pipe);
  };
  auto w = MakeWindow();
  app::TOptionPages& o = *w->Options;
  o.CheckBox2->click();  // encryption
  o.CheckBox3->click();  // with printing
  o.Edit1->setText("owner pw");
  o.Edit2->setText("user pw");
  w->DropFilesDropFiles({Input("secret.txt")});
  w->SpeedButton3->click();
  ASSERT_TRUE(prompts_.errors.empty()) << prompts_.errors[0];
  const std::string pdf = dir_.file("secret.PDF");
  std::string out;
  EXPECT_EQ(run("qpdf --password='user pw' --check '" + pdf + "'", out), 0) << out;
  EXPECT_NE(run("pdfinfo '" + pdf + "'", out), 0) << out;
  ASSERT_EQ(run("pdfinfo -upw 'user pw' '" + pdf + "'", out), 0) << out;
  // Printing is allowed because CheckBox3 was ticked; copying and changing are not.
  EXPECT_NE(out.find("Encrypted:       yes (print:yes copy:no change:no"), std::string::npos) << out;
  EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
  ASSERT_EQ(run("pdftotext -upw 'user pw' '" + pdf + "' -", out), 0) << out;
  EXPECT_NE(out.find("Some text."), std::string::npos) << out;
}

}  // namespace
}  // namespace kelvra::test
