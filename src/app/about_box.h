#pragma once
// The about box: product name, version and a link to the maker's web site.
#include <QDialog>
#include <QLabel>
#include <functional>

class QPushButton;

namespace kelvra::app {

class TAppPrompts;

// A label that reacts to a click like a link.
class TLinkLabel final : public QLabel {
 public:
  TLinkLabel(const QString& text, QWidget* parent);
  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The maker's web page: the message first, then the desktop's browser.
void VisitMakerWebsite(QWidget* parent, TAppPrompts& prompts);

class TAboutBox final : public QDialog {
 public:
  TAboutBox(QWidget* owner, TAppPrompts& prompts);

  void CommentsClick();

  QLabel* ProductName;
  QLabel* Version;
  TLinkLabel* Comments;
  QPushButton* OKButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TAppPrompts& prompts_;
};

}  // namespace kelvra::app
