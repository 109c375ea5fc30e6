#pragma once
// The application's help window: shows the HTML help file at one of its topics (anchors).
#include <QDialog>

class QTextBrowser;

namespace kelvra::app {

class THelpWindow final : public QDialog {
 public:
  explicit THelpWindow(QWidget* parent);

  // Loads the file; false when it cannot be read.
  bool Load(const QString& helpFile);
  void ShowTopic(const QString& topic);
  QTextBrowser* Browser() const { return browser_; }

  // The help window of parent (made on first use), showing helpFile at topic.
  static THelpWindow* Show(QWidget* parent, const QString& helpFile, const QString& topic);

  // The largest help file that is read.
  static constexpr qint64 kMaxHelpFileSize = 4 << 20;

 private:
  QTextBrowser* browser_;
};

}  // namespace kelvra::app
