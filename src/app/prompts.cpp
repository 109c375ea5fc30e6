/*
 * Implements the default TAppPrompts with Qt's modal dialogs. Each virtual method is a thin
 * wrapper that blocks until the user answers, so a derived class can replace any one of them and
 * leave the others as they are.
 */
#include "app/prompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "app/app_texts.h"
#include "app/help_window.h"

namespace kelvra::app {

namespace {
// Converts from UTF-8 with an explicit length, so the title's bytes need not end in a null
// character.
QString Title() { return QString::fromUtf8(kApplicationTitle.data(), static_cast<qsizetype>(kApplicationTitle.size())); }
}  // namespace

void ConfigureOpenDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Select files to add to list"));
  dialog.setFileMode(QFileDialog::ExistingFiles);  // multi-select, every file must exist
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  // The label is what the user sees; the last bracket holds the patterns Qt matches (blank
  // separated). "*" rather than "*.*" so that names without a dot are listed too.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilters({QStringLiteral("All Files(*.*) (*)"), QStringLiteral("Html Files(*.htm;*.html) (*.htm *.html)"),
                         QStringLiteral("Text Files(*.txt) (*.txt)"), QStringLiteral("Rich Text Files(*.rtf) (*.rtf)")});
  // The selected filter must match one of the strings above exactly; this is the first one, so
  // every file is listed when the dialog opens.
  dialog.selectNameFilter(QStringLiteral("All Files(*.*) (*)"));
}

void TAppPrompts::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, Title(), text, QMessageBox::Ok, parent);
  box.exec();
}

void TAppPrompts::ErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, parent);
  box.exec();
}

QStringList TAppPrompts::SelectFiles(QWidget* parent) {
  QFileDialog dialog(parent);
  ConfigureOpenDialog(dialog);
  // Cancelling or closing the dialog gives an empty list, which callers read as nothing chosen.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

bool TAppPrompts::BrowseFolder(QWidget* parent, QString& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), folder);
  // An empty result means the user cancelled. folder then keeps its value, which also served as
  // the dialog's starting directory.
  if (chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

int TAppPrompts::Exec(QDialog& dialog) { return dialog.exec(); }

void TAppPrompts::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void TAppPrompts::ShowHelp(QWidget* parent, const QString& helpFile, const QString& topic) {
  THelpWindow::Show(parent, helpFile, topic);
}

}  // namespace kelvra::app
