#pragma once
// Every modal interaction of the application goes through here: message boxes, the open-file and
// folder dialogs, running the small dialogs, the browser and the help window. The application uses
// this class as it is; tests derive from it to answer without a user.
#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QFileDialog;
class QWidget;

namespace kelvra::app {

// The open-file dialog of "Add Files": title, multi-select of existing files, the four filters.
void ConfigureOpenDialog(QFileDialog& dialog);

class TAppPrompts {
 public:
  virtual ~TAppPrompts() = default;
  // The plain message box (application title, one OK button).
  virtual void Message(QWidget* parent, const QString& text);
  // The application's standard error box, for failures that reach an event handler.
  virtual void ErrorBox(QWidget* parent, const QString& text);
  // The open-file dialog; the chosen files in the dialog's order, none when cancelled.
  virtual QStringList SelectFiles(QWidget* parent);
  // The folder browser; true with folder set when the user chose one.
  virtual bool BrowseFolder(QWidget* parent, QString& folder);
  // Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
  virtual int Exec(QDialog& dialog);
  // Opens a web address in the desktop's default browser.
  virtual void OpenUrl(const QUrl& url);
  // Shows an HTML help file in the application's help window, at a topic (an anchor).
  virtual void ShowHelp(QWidget* parent, const QString& helpFile, const QString& topic);
};

}  // namespace kelvra::app
