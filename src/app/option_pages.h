#pragma once
// The three option pages of the main window ("General", "Security", "Information"). Every control
// writes its value into the export component as soon as it changes.
#include <QButtonGroup>
#include <QGroupBox>
#include <functional>

#include "pdfexport/custom_pdf_export.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace kelvra::app {

// A titled group of radio buttons with an item index (-1 = none selected).
class TRadioGroup final : public QGroupBox {
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);
  QAbstractButton* Item(int index) const { return buttons_.button(index); }
  int Count() const { return static_cast<int>(buttons_.buttons().size()); }
  // Called with the new item index whenever the selection changes.
  std::function<void(int)> OnClick;

 private:
  QButtonGroup buttons_;
};

class TOptionPages {
 public:
  // Runs an event handler so that no exception leaves it.
  using Guard = std::function<void(const std::function<void()>&)>;

  TOptionPages(QTabWidget& pageControl, TWPCustomPDFExport& exportPDF, Guard guard);

  // Page "General".
  QWidget* TabSheet1;
  TRadioGroup* RadioGroup1;  // "Compression"
  TRadioGroup* RadioGroup2;  // "Encoding"
  TRadioGroup* RadioGroup3;  // "Fonts"
  QCheckBox* CheckBox1;      // "Create Thumbnails"
  QCheckBox* CheckBox7;      // "Create Outlines"
  // Page "Security".
  QWidget* TabSheet2;
  QCheckBox* CheckBox2;  // "Encrypt PDF File"
  QWidget* Panel1;       // passwords and permissions, shown while encrypting
  QLineEdit* Edit1;      // owner password
  QLineEdit* Edit2;      // user password
  QCheckBox* CheckBox3;  // "Enable Printing"
  QCheckBox* CheckBox4;  // "Enable Copying"
  QCheckBox* CheckBox5;  // "Enable Editing"
  // Page "Information".
  QWidget* TabSheet3;
  QLineEdit* Edit3;  // author
  QLineEdit* Edit4;  // title
  QLineEdit* Edit5;  // subject
  QLineEdit* Edit6;  // keywords

 private:
  void BuildGeneral(QTabWidget& pageControl);
  void BuildSecurity(QTabWidget& pageControl);
  void BuildInformation(QTabWidget& pageControl);
  void Wire();

  TWPCustomPDFExport& export_;
  Guard guard_;
};

}  // namespace kelvra::app
