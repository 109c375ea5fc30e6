#pragma once
// Shared set-up of the application tests: one QApplication for the test program, prompts that
// answer instead of a user, and a main window built in a fresh temporary program folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/prompts.h"
#include "test_support.h"

namespace kelvra::test {

// Records every modal interaction; Exec answers through OnExec (default: the dialog is accepted).
class FakePrompts : public app::TAppPrompts {
 public:
  void Message(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
  void ErrorBox(QWidget*, const QString& text) override { errors.push_back(text.toStdString()); }
  QStringList SelectFiles(QWidget*) override {
    ++selectCalls;
    return filesToSelect;
  }
  bool BrowseFolder(QWidget*, QString& folder) override {
    ++browseCalls;
    if (folderToBrowse.isEmpty()) return false;
    folder = folderToBrowse;
    return true;
  }
  int Exec(QDialog& dialog) override {
    execs.push_back(dialog.objectName().toStdString());
    return OnExec ? OnExec(dialog) : QDialog::Accepted;
  }
  void OpenUrl(const QUrl& url) override { urls.push_back(url.toString().toStdString()); }
  void ShowHelp(QWidget*, const QString& file, const QString& topic) override {
    help.push_back(file.toStdString() + "#" + topic.toStdString());
  }

  std::vector<std::string> messages, errors, execs, urls, help;
  QStringList filesToSelect;
  QString folderToBrowse;
  int selectCalls = 0;
  int browseCalls = 0;
  std::function<int(QDialog&)> OnExec;
};

// Drops files on the list the way the desktop does: enter, move, drop.
inline void DropUrlsOnList(app::TfrmMain& w, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QWidget* target = w.FileList->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

// The main window of a program that lives in a fresh temporary folder, with the user's home and
// configuration folder in another one, so no test touches the real ones.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home_.file(".config").c_str(), 1);
  }
  std::unique_ptr<app::TfrmMain> MakeWindow(app::TMainWindowParts parts = {}) {
    if (parts.programPath.empty()) parts.programPath = ProgramPath();
    parts.prompts = &prompts_;
    return std::make_unique<app::TfrmMain>(std::move(parts));
  }
  std::string ProgramPath() const { return dir_.file("kelvra"); }

  TempDir dir_;
  TempDir home_;
  FakePrompts prompts_;
};

}  // namespace kelvra::test
