/*
 * Builds the output-method dialog of a conversion run: two radio buttons choose between writing
 * each PDF beside its input file and writing all of them into one folder. A read-only field shows
 * that folder. The browse button is the only way to change the field. Generate closes the dialog
 * through accept and Cancel through reject. RadioButton2Click handles both radio buttons and also
 * runs once during construction, so the folder controls start out matching the checked button.
 */
#include "app/output_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/prompts.h"

namespace kelvra::app {

TfrmOutput::TfrmOutput(QWidget* owner, TAppPrompts& prompts) : QDialog(owner), prompts_(prompts) {
  setObjectName(QStringLiteral("frmOutput"));
  setWindowTitle(QStringLiteral("Kelvra - Output"));
  Label1 = new QLabel(
      QStringLiteral("Select Output Method (Files will have the same file name but the pdf extension)"), this);
  Label1->setWordWrap(true);
  RadioButton1 = new QRadioButton(QStringLiteral("Same as Input File"), this);
  RadioButton2 = new QRadioButton(QStringLiteral("Output to One Folder"), this);
  // With "Same as Input File" checked here, the RadioButton2Click call at the end disables the
  // folder row.
  RadioButton1->setChecked(true);
  Label2 = new QLabel(QStringLiteral("Output Folder:"), this);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SpeedButton1->setToolTip(QStringLiteral("Add Files"));
  SpeedButton1->setStatusTip(QStringLiteral("Add Files"));
  Edit1 = new QLineEdit(this);
  // Read-only so that the folder can be set only through the browse button.
  Edit1->setReadOnly(true);
  GenerateButton = new QPushButton(QStringLiteral("Generate"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  // The default button makes Enter run Generate, which calls accept.
  GenerateButton->setDefault(true);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(Label2);
  folderRow->addWidget(Edit1, 1);
  folderRow->addWidget(SpeedButton1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(GenerateButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(RadioButton1);
  layout->addWidget(RadioButton2);
  layout->addLayout(folderRow);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // clicked fires only for user clicks, not for setChecked, so the enabling is refreshed on each
  // click and once more at the end of the constructor.
  connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
  connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(GenerateButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  RadioButton2Click();
  resize(338, 168);
}

void TfrmOutput::RadioButton2Click() {
  const bool oneFolder = RadioButton2->isChecked();
  SpeedButton1->setEnabled(oneFolder);
  Label2->setEnabled(oneFolder);
  Edit1->setEnabled(oneFolder);
}

void TfrmOutput::SpeedButton1Click() {
  // The field changes only when BrowseFolder returns true, so a cancelled browse leaves the
  // previous folder in place.
  QString folder = Edit1->text();
  if (prompts_.BrowseFolder(this, folder)) Edit1->setText(folder);
}

}  // namespace kelvra::app
