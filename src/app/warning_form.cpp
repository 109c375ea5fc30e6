/*
 * Builds the file-type warning dialog in code. It has a bold heading, three wrapped paragraphs,
 * and a bottom row with the opt-out check box at the left and Close at the right. Close accepts
 * the dialog. The check box is not acted on here: its state stays in showWarning for the caller to
 * read after the dialog has run.
 */
#include "app/warning_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvra::app {

TfrmExportWarning::TfrmExportWarning(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmExportWarning"));
  setWindowTitle(QStringLiteral("Export Warning"));
  // Each label shows plain text, so no text is read as markup. It wraps to the dialog's width and
  // is owned by the dialog as its parent.
  auto label = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
  };
  Heading = label(QStringLiteral("File Type Warning"));
  QFont bold = Heading->font();
  bold.setBold(true);
  Heading->setFont(bold);
  Text1 = label(QStringLiteral("Kelvra will only open rtf and txt files and also has limited html support."));
  Text2 = label(QStringLiteral(
      "If you try to open any other file extensions such as log it will try to open them in text mode. If the "
      "input file is binary for example it will produce rubish in the PDF file."));
  Text3 = label(QStringLiteral(
      "We let you try to open any file just incase it is a valid file. Such as programming files and server log "
      "files for example."));
  showWarning = new QCheckBox(QStringLiteral("Do not show warning again"), this);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setDefault(true);
  // Close is the default button, so Enter accepts the dialog as well.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(showWarning);
  bottom->addStretch(1);
  bottom->addWidget(CloseButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading);
  layout->addWidget(Text1);
  layout->addWidget(Text2);
  layout->addWidget(Text3);
  layout->addStretch(1);
  layout->addLayout(bottom);
  resize(350, 255);
}

}  // namespace kelvra::app
