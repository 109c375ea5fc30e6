#pragma once
// The file-type warning shown when a file without a known extension is added.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kelvra::app {

class TfrmExportWarning final : public QDialog {
 public:
  explicit TfrmExportWarning(QWidget* owner);

  QLabel* Heading;  // "File Type Warning"
  QLabel* Text1;
  QLabel* Text2;
  QLabel* Text3;
  QCheckBox* showWarning;  // "Do not show warning again"
  QPushButton* CloseButton;
};

}  // namespace kelvra::app
