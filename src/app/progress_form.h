#pragma once
// The progress window of a conversion run: stays on top, cannot be closed by the user, and its
// Cancel button only raises a flag that the run reads once per file.
#include <QDialog>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelvra::app {

// A small animation of a page travelling from one folder to another.
class TCopyAnimation final : public QWidget {
 public:
  explicit TCopyAnimation(QWidget* parent);
  void SetActive(bool active);
  bool Active() const { return timer_.isActive(); }
  int Frame() const { return frame_; }
  QSize sizeHint() const override { return {120, 40}; }

  static constexpr int kStopFrame = 26;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int frame_ = 0;
};

class TfrmProgress final : public QDialog {
 public:
  explicit TfrmProgress(QWidget* owner);

  bool Cancelled() const { return cancel_; }
  void Button1Click() { cancel_ = true; }

  // Esc and the window's close request are ignored: only Cancel ends a run.
  void reject() override {}

  QLabel* Label6;  // the current file
  QLabel* Label7;  // the current step
  QProgressBar* ProgressBar;
  QPushButton* Button1;  // "Cancel"
  TCopyAnimation* Animate1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool cancel_ = false;
};

}  // namespace kelvra::app
