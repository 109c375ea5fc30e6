// The main window and each option page at the window's minimum size: every control shows whole
// (at least its minimum size, inside its page) and no two controls overlap. With
// KELVRA_SCREENSHOT_DIR set, a PNG of each is saved there (scripts/app-screenshots.sh runs this
// under a virtual X display).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <cstdlib>

#include "app/about_box.h"
#include "app/option_pages.h"
#include "app/output_form.h"
#include "app/progress_form.h"
#include "app/warning_form.h"
#include "app_test_support.h"

namespace kelvra::test {
namespace {

// Only buttons, labels and line edits count as controls. Other widgets, the file list and the
// progress bar among them, are neither measured nor compared for overlap.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QLineEdit*>(w);
}

// Checks the visible controls below root against each other and against root's rectangle.
void CheckLayout(QWidget* root, const std::string& what) {
  // Each control is stored with its rectangle mapped into root's coordinates, so controls under
  // different parents are compared on one plane.
  std::vector<std::pair<QWidget*, QRect>> controls;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // Skips widgets hidden relative to root, such as those on tab pages not shown, and any widget
    // that belongs to another top-level window.
    if (!w->isVisibleTo(root) || !IsControl(w) || w->window() != root->window()) continue;
    // Tab bar buttons and the like belong to Qt's own controls.
    if (w->parentWidget() && !w->parentWidget()->objectName().startsWith("qt_") &&
        QString(w->metaObject()->className()).startsWith("QTabBar"))
      continue;
    controls.emplace_back(w, QRect(w->mapTo(root, QPoint(0, 0)), w->size()));
  }
  // A fatal assertion here returns from this helper only. Without it, an empty page would pass the
  // loops below with nothing checked.
  ASSERT_FALSE(controls.empty()) << what;
  for (const auto& [w, r] : controls) {
    const QString name = w->objectName().isEmpty() ? w->property("text").toString() : w->objectName();
    EXPECT_TRUE(root->rect().contains(r)) << what << ": " << name.toStdString() << " leaves its page";
    const QSize need = w->minimumSizeHint();
    // Containment has already been checked above. Only the minimum-size check is skipped, for
    // word-wrapped labels, which can wrap to fewer columns, and for widgets whose horizontal
    // policy is Ignored.
    if (qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap()) continue;
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;  // cut on purpose
    EXPECT_GE(r.width(), need.width()) << what << ": " << name.toStdString() << " is cut off";
    EXPECT_GE(r.height(), need.height()) << what << ": " << name.toStdString() << " is cut off";
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* a = controls[i].first;
      QWidget* b = controls[j].first;
      // A child lies within its ancestor by layout, so only unrelated controls are tested for
      // overlap. Each pair is visited once.
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
          << what << ": " << a->property("text").toString().toStdString() << " overlaps "
          << b->property("text").toString().toStdString();
    }
}

void Save(QWidget* w, const std::string& name) {
  const char* dir = std::getenv("KELVRA_SCREENSHOT_DIR");
  // An unset or empty variable saves nothing, so in a normal test run only the layout checks take
  // place.
  if (!dir || !*dir) return;
  EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

TEST_F(MainWindowTest, ScreenshotsAtMinimumSize) {
  auto w = MakeWindow();
  // Checked before the window is shown, so the security page's check includes the controls of the
  // password panel.
  w->Options->CheckBox2->setChecked(true);  // the security page with its password panel
  w->DropFilesDropFiles({"/home/user/Documents/report.rtf", "/home/user/Documents/notes.txt"});
  w->show();
  w->SetFixedBounds(app::TfrmMain::kMinimumSize.width(), app::TfrmMain::kMinimumSize.height());
  // Processing events lets the fixed bounds and the layouts take effect before any size is read.
  QApplication::processEvents();
  ASSERT_EQ(w->size(), QSize(457, 385));
  EXPECT_GE(w->FileList->height(), 60) << "the file list keeps room for a few files";
  // Names the tabs by index, so the loop relies on the page control having these three pages in
  // this order.
  const char* pages[] = {"general", "security", "information"};
  for (int i = 0; i < w->PageControl1->count(); ++i) {
    w->PageControl1->setCurrentIndex(i);
    QApplication::processEvents();
    CheckLayout(w->PageControl1->currentWidget(), pages[i]);
    Save(w.get(), std::string("main-") + pages[i]);
  }
  w->PageControl1->setCurrentIndex(0);
  QApplication::processEvents();
  CheckLayout(w->centralWidget(), "main window");
}

TEST_F(MainWindowTest, ScreenshotsOfTheDialogs) {
  auto w = MakeWindow();
  // setChecked does not emit clicked, so the radio button's click handler is called by hand.
  app::TfrmOutput output(w.get(), prompts_);
  output.RadioButton2->setChecked(true);
  output.RadioButton2Click();
  output.Edit1->setText("/home/user/Documents/PDF");
  app::TfrmProgress progress(w.get());
  progress.Label6->setText("/home/user/Documents/report.rtf");
  progress.Label7->setText("Building PDF File");
  progress.ProgressBar->setMaximum(3);
  progress.ProgressBar->setValue(1);
  progress.Animate1->SetActive(true);
  app::TAboutBox about(w.get(), prompts_);
  app::TfrmExportWarning warning(w.get());
  const std::pair<QDialog*, const char*> dialogs[] = {
      {&output, "output"}, {&progress, "progress"}, {&about, "about"}, {&warning, "warning"}};
  // Each dialog is shown, checked, saved and hidden before the next one, so only one dialog is on
  // screen at a time.
  for (const auto& [dialog, name] : dialogs) {
    dialog->show();
    QApplication::processEvents();
    CheckLayout(dialog, name);
    Save(dialog, std::string("dialog-") + name);
    dialog->hide();
  }
}

}  // namespace
}  // namespace kelvra::test
