#pragma once
// The output-method dialog of a conversion run: beside each input file, or all into one folder.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kelvra::app {

class TAppPrompts;

class TfrmOutput final : public QDialog {
 public:
  TfrmOutput(QWidget* owner, TAppPrompts& prompts);

  // Both radio buttons: the folder controls are enabled exactly with "Output to One Folder".
  void RadioButton2Click();
  // The folder browser; a chosen folder goes into the folder field.
  void SpeedButton1Click();

  QLabel* Label1;
  QRadioButton* RadioButton1;  // "Same as Input File"
  QRadioButton* RadioButton2;  // "Output to One Folder"
  QLabel* Label2;              // "Output Folder:"
  QToolButton* SpeedButton1;   // folder browser
  QLineEdit* Edit1;            // the output folder (read-only)
  QPushButton* GenerateButton;
  QPushButton* CancelButton;

 private:
  TAppPrompts& prompts_;
};

}  // namespace kelvra::app
