/*
 * Builds the progress dialog of a conversion run and the small animation inside it. TCopyAnimation
 * advances a frame counter on a 60 ms timer and paints a page flying in an arc between two
 * folders; SetActive starts the timer, or stops it and resets to the first frame. TfrmProgress is
 * a modeless, always-on-top dialog that shows the current file, the operation and an overall bar;
 * Cancel calls Button1Click. Close requests from the window system are ignored.
 */
#include "app/progress_form.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvra::app {

TCopyAnimation::TCopyAnimation(QWidget* parent) : QWidget(parent) {
  setMinimumSize(sizeHint());
  timer_.setInterval(60);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The frame wraps modulo kStopFrame, so it stays in 0..kStopFrame-1 and the flight repeats.
    frame_ = (frame_ + 1) % kStopFrame;
    update();
  });
}

void TCopyAnimation::SetActive(bool active) {
  // Calling this with the current state does nothing, so a repeated SetActive(true) neither
  // restarts the timer nor resets the frame.
  if (active == timer_.isActive()) return;
  if (active) {
    timer_.start();
  } else {
    timer_.stop();
    // The reset and repaint leave a stopped animation with the page resting on the left folder.
    frame_ = 0;
    update();
  }
}

void TCopyAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = height();
  const int folderW = 28, folderH = 20;
  const int y = h - folderH - 4;
  auto folder = [&](int x) {
    p.setPen(QColor(120, 90, 20));
    p.setBrush(QColor(236, 200, 90));
    p.drawRect(x, y, folderW, folderH);
    p.drawRect(x, y - 4, folderW / 2, 4);
  };
  folder(4);
  folder(width() - folderW - 4);
  // The page rises out of the left folder, flies in an arc and drops into the right one.
  const double t = static_cast<double>(frame_) / (kStopFrame - 1);
  const int startX = 4 + folderW / 2, endX = width() - folderW / 2 - 4;
  // The −6 centres the 12-pixel-wide page on the path's x position.
  const int px = static_cast<int>(startX + (endX - startX) * t) - 6;
  const int py = static_cast<int>(y - 4 - (h - folderH - 12) * 4 * t * (1 - t));
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(px, py - 14, 12, 16);
}

TfrmProgress::TfrmProgress(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("Building PDF Files"));
  // Modeless: the other windows remain usable while the dialog is shown.
  setModal(false);
  Label6 = new QLabel(this);
  Label7 = new QLabel(this);
  // Plain text, so a file name containing markup characters is shown literally and not as rich
  // text.
  Label6->setTextFormat(Qt::PlainText);
  Label7->setTextFormat(Qt::PlainText);
  // A long file name is cut off rather than widening the window.
  Label6->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setMinimum(0);
  ProgressBar->setTextVisible(false);
  Button1 = new QPushButton(QStringLiteral("Cancel"), this);
  Animate1 = new TCopyAnimation(this);

  auto* info = new QGridLayout;
  info->addWidget(new QLabel(QStringLiteral("Working On:"), this), 0, 0);
  info->addWidget(Label6, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("Operation:"), this), 1, 0);
  info->addWidget(Label7, 1, 1);
  info->setColumnStretch(1, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(Animate1);
  top->addLayout(info, 1);
  auto* scale = new QHBoxLayout;
  scale->addWidget(new QLabel(QStringLiteral("0%"), this));
  scale->addStretch(1);
  scale->addWidget(new QLabel(QStringLiteral("Overall Progress"), this));
  scale->addStretch(1);
  scale->addWidget(new QLabel(QStringLiteral("100%"), this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(scale);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  resize(410, 173);
}

// Ignoring the event keeps the title bar or a close key from closing the dialog during a run.
void TfrmProgress::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace kelvra::app
