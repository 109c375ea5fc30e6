/*
 * Provides a modeless dialog that wraps a text browser, which opens external links itself. Show
 * reuses the parent's direct child named "HelpWindow" or makes a new one. It then reloads the
 * file, shows and raises the window, and scrolls to the topic's anchor.
 */
#include "app/help_window.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kelvra::app {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Kelvra Help"));
  setModal(false);
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(560, 480);
}

bool THelpWindow::Load(const QString& helpFile) {
  QFile file(helpFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Reads at most kMaxHelpFileSize bytes (4 MiB) and decodes them as UTF-8. A longer file is cut
  // off at that size.
  browser_->setHtml(QString::fromUtf8(file.read(kMaxHelpFileSize)));
  return true;
}

void THelpWindow::ShowTopic(const QString& topic) { browser_->scrollToAnchor(topic); }

THelpWindow* THelpWindow::Show(QWidget* parent, const QString& helpFile, const QString& topic) {
  auto* window = parent ? parent->findChild<THelpWindow*>(QStringLiteral("HelpWindow"), Qt::FindDirectChildrenOnly)
                        : nullptr;
  if (!window) window = new THelpWindow(parent);
  // The result of Load is not checked, so an unreadable file leaves the browser with whatever it
  // showed before.
  window->Load(helpFile);
  window->show();
  window->raise();
  window->ShowTopic(topic);
  return window;
}

}  // namespace kelvra::app
