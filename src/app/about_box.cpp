/*
 * Builds the about dialog and a label that behaves like a link. The constructor lays out a sunken
 * panel holding an icon, a bold product name, a version line and the link label, with a centred
 * default OK button that accepts the dialog. A click on the link calls CommentsClick, which passes
 * the dialog and the shared prompts object to VisitMakerWebsite: first the notice, then the
 * browser on the maker's address. Each time it is shown, the dialog centres itself on its screen.
 */
#include "app/about_box.h"

#include <QFrame>
#include <QScreen>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/app_texts.h"
#include "app/prompts.h"

namespace kelvra::app {

namespace {
// The length is passed explicitly, so the view need not end in a null character.
QString FromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::blue);
  setPalette(pal);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Fires only for a left-button release that is still inside the label, so pressing and then
  // dragging away does nothing. OnClick may be empty. The base handler runs in every case.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick();
  QLabel::mouseReleaseEvent(event);
}

void VisitMakerWebsite(QWidget* parent, TAppPrompts& prompts) {
  prompts.Message(parent, FromView(kConnectToInternet));
  prompts.OpenUrl(QUrl(QStringLiteral("https://") + FromView(kMakerWebAddress)));
}

TAboutBox::TAboutBox(QWidget* owner, TAppPrompts& prompts) : QDialog(owner), prompts_(prompts) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* icon = new QLabel(panel);
  icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
  ProductName = new QLabel(QStringLiteral("Kelvra"), panel);
  QFont bold = ProductName->font();
  bold.setBold(true);
  ProductName->setFont(bold);
  Version = new QLabel(QStringLiteral("Version 1.2"), panel);
  Comments = new TLinkLabel(QStringLiteral("Visit our web site: ") + FromView(kMakerWebAddress), panel);
  Comments->setWordWrap(true);
  // The lambda holds this. The label is a child of the panel, which is a child of the dialog, so
  // the label goes with the dialog.
  Comments->OnClick = [this] { CommentsClick(); };
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->addWidget(ProductName);
  names->addWidget(Version);
  head->addLayout(names, 1);
  auto* inner = new QVBoxLayout(panel);
  inner->addLayout(head);
  inner->addStretch(1);
  inner->addWidget(Comments);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  resize(298, 213);
}

void TAboutBox::showEvent(QShowEvent* event) {
  // Centred on the screen, not over its owner as dialogs are by default; done once its layout
  // has given it its final size.
  QDialog::showEvent(event);
  // The frame geometry includes the title bar, so the whole window is centred. For example, an
  // available area centred at (960, 520) with a 298 x 213 frame moves the window to (811, 414).
  if (const QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TAboutBox::CommentsClick() { VisitMakerWebsite(this, prompts_); }

}  // namespace kelvra::app
