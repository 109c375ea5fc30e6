/*
 * Builds the three option tabs on the given tab widget and connects each control so that every
 * change goes straight into the export component through the guard handler. TRadioGroup wraps a
 * QButtonGroup whose button ids are the item positions, so an item index selects a button by id,
 * and a newly checked button reports its id through OnClick. The constructor builds the General,
 * Security and Information pages first and calls Wire last. Because of that order, the defaults
 * set while building (item 0 of each radio group) reach no handler, since OnClick is still empty
 * and no check box or edit is connected yet.
 */
#include "app/option_pages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/export_options.h"

namespace kelvra::app {

namespace {

// Typed texts go to the export as UTF-8.
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  layout->setContentsMargins(6, 4, 6, 4);
  // Ids equal the item positions 0..n-1, so SetItemIndex(1) on "Compression" checks "Run Length".
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_.addButton(button, i);
    layout->addWidget(button);
  }
  layout->addStretch(1);
  // idToggled fires for the button that loses its check as well as for the one that gains it;
  // filtering on checked gives one OnClick per change, with the new index.
  connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked && OnClick) OnClick(id);
  });
}

// An index that has no button, such as -1 or one at or beyond Count(), clears the selection
// instead of failing; with nothing checked, nothing happens.
void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = buttons_.button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* current = buttons_.checkedButton()) {
    // No item selected: an exclusive group needs to be opened for a moment to uncheck.
    buttons_.setExclusive(false);
    current->setChecked(false);
    // Exclusivity is restored at once so that later clicks again leave exactly one button checked.
    buttons_.setExclusive(true);
  }
}

TOptionPages::TOptionPages(QTabWidget& pageControl, TWPCustomPDFExport& exportPDF, Guard guard)
    : export_(exportPDF), guard_(std::move(guard)) {
  BuildGeneral(pageControl);
  BuildSecurity(pageControl);
  BuildInformation(pageControl);
  // Wire must run after all three pages exist, because it connects every control the Build methods
  // created.
  Wire();
}

void TOptionPages::BuildGeneral(QTabWidget& pageControl) {
  TabSheet1 = new QWidget;
  RadioGroup1 = new TRadioGroup(QStringLiteral("Compression"),
                                {QStringLiteral("None"), QStringLiteral("Run Length"), QStringLiteral("Deflate Text")},
                                TabSheet1);
  RadioGroup2 = new TRadioGroup(QStringLiteral("Encoding"),
                                {QStringLiteral("No Encoding"), QStringLiteral("ASCII85"), QStringLiteral("HEX")},
                                TabSheet1);
  RadioGroup3 = new TRadioGroup(QStringLiteral("Fonts"),
                                {QStringLiteral("Use True Type Fonts"), QStringLiteral("Embed True Type Fonts"),
                                 QStringLiteral("Embed Only Symbols"), QStringLiteral("Use 14 Base Type1 Fonts")},
                                TabSheet1);
  RadioGroup1->SetItemIndex(0);
  RadioGroup2->SetItemIndex(0);
  RadioGroup3->SetItemIndex(0);
  CheckBox1 = new QCheckBox(QStringLiteral("Create Thumbnails"), TabSheet1);
  CheckBox7 = new QCheckBox(QStringLiteral("Create Outlines"), TabSheet1);

  auto* layout = new QGridLayout(TabSheet1);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(4);
  layout->addWidget(RadioGroup1, 0, 0);
  layout->addWidget(RadioGroup2, 0, 1);
  // "Fonts" spans both grid rows in column 2, beside the two groups and the check boxes, and
  // column 2 takes any extra width.
  layout->addWidget(RadioGroup3, 0, 2, 2, 1);
  auto* checks = new QVBoxLayout;
  checks->setSpacing(2);
  checks->addWidget(CheckBox1);
  checks->addWidget(CheckBox7);
  layout->addLayout(checks, 1, 0, 1, 2);
  layout->setColumnStretch(2, 1);
  pageControl.addTab(TabSheet1, QStringLiteral("General"));
}

void TOptionPages::BuildSecurity(QTabWidget& pageControl) {
  TabSheet2 = new QWidget;
  CheckBox2 = new QCheckBox(QStringLiteral("Encrypt PDF File"), TabSheet2);
  Panel1 = new QWidget(TabSheet2);
  Edit1 = new QLineEdit(Panel1);
  Edit2 = new QLineEdit(Panel1);
  // Passwords are masked as they are typed.
  Edit1->setEchoMode(QLineEdit::Password);
  Edit2->setEchoMode(QLineEdit::Password);
  CheckBox3 = new QCheckBox(QStringLiteral("Enable Printing"), Panel1);
  CheckBox4 = new QCheckBox(QStringLiteral("Enable Copying"), Panel1);
  CheckBox5 = new QCheckBox(QStringLiteral("Enable Editing"), Panel1);

  auto* passwords = new QFormLayout;
  passwords->addRow(new QLabel(QStringLiteral("Owner Password:"), Panel1), Edit1);
  passwords->addRow(new QLabel(QStringLiteral("User Password:"), Panel1), Edit2);
  auto* permissions = new QVBoxLayout;
  permissions->setSpacing(2);
  permissions->addWidget(CheckBox3);
  permissions->addWidget(CheckBox4);
  permissions->addWidget(CheckBox5);
  permissions->addStretch(1);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addLayout(passwords, 1);
  panelLayout->addSpacing(12);
  panelLayout->addLayout(permissions);
  // Hidden at first to match CheckBox2, which starts unchecked; the toggle handler in Wire shows
  // and hides it.
  Panel1->hide();

  auto* layout = new QVBoxLayout(TabSheet2);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(CheckBox2);
  layout->addWidget(Panel1);
  layout->addStretch(1);
  pageControl.addTab(TabSheet2, QStringLiteral("Security"));
}

void TOptionPages::BuildInformation(QTabWidget& pageControl) {
  TabSheet3 = new QWidget;
  Edit3 = new QLineEdit(TabSheet3);
  Edit4 = new QLineEdit(TabSheet3);
  Edit5 = new QLineEdit(TabSheet3);
  Edit6 = new QLineEdit(TabSheet3);
  auto* layout = new QFormLayout(TabSheet3);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setVerticalSpacing(3);
  layout->addRow(new QLabel(QStringLiteral("Author:"), TabSheet3), Edit3);
  layout->addRow(new QLabel(QStringLiteral("Title:"), TabSheet3), Edit4);
  layout->addRow(new QLabel(QStringLiteral("Subject:"), TabSheet3), Edit5);
  layout->addRow(new QLabel(QStringLiteral("Keywords:"), TabSheet3), Edit6);
  pageControl.addTab(TabSheet3, QStringLiteral("Information"));
}

void TOptionPages::Wire() {
  TWPCustomPDFExport& e = export_;
  // Each handler below runs inside guard_, so an exception from an export setter is handed to the
  // guard and does not leave the Qt slot.
  auto guarded = [this](std::function<void()> f) { guard_(f); };
  // e is the export component the pages were built with; these lambdas write into it directly, so
  // it must outlive the controls.
  RadioGroup1->OnClick = [&e, guarded](int i) { guarded([&] { SetCompressionItem(e, i); }); };
  RadioGroup2->OnClick = [&e, guarded](int i) { guarded([&] { SetEncodingItem(e, i); }); };
  RadioGroup3->OnClick = [&e, guarded](int i) { guarded([&] { SetFontItem(e, i); }); };

  // guarded and apply are copied into the slot, because the lambdas passed to check die when Wire
  // returns; box is the context object, so the connection ends with the box.
  auto check = [&](QCheckBox* box, std::function<void(bool)> apply) {
    QObject::connect(box, &QCheckBox::toggled, box, [guarded, apply](bool on) { guarded([&] { apply(on); }); });
  };
  check(CheckBox1, [&e](bool on) { e.CreateThumbnails = on; });
  check(CheckBox7, [&e](bool on) { e.CreateOutlines = on; });
  // The encryption box does two things on each toggle: it shows or hides the password and
  // permission panel and sets the wpEncryptFile flag.
  check(CheckBox2, [this, &e](bool on) {
    Panel1->setVisible(on);
    SetEncryptionMember(e, wpEncryptFile, on);
  });
  check(CheckBox3, [&e](bool on) { SetEncryptionMember(e, wpEnablePrinting, on); });
  // "Enable Editing" (CheckBox5) maps to wpEnableChanging; the boxes are wired out of layout
  // order, but each one sets only its own flag.
  check(CheckBox5, [&e](bool on) { SetEncryptionMember(e, wpEnableChanging, on); });
  check(CheckBox4, [&e](bool on) { SetEncryptionMember(e, wpEnableCopying, on); });

  auto text = [&](QLineEdit* edit, TOptionText which) {
    // textChanged fires on every keystroke and also on setText, so the export always holds the
    // field's current text as UTF-8; which is captured by value for each edit.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&e, guarded, which](const QString& t) {
      guarded([&] { SetOptionText(e, which, Utf8(t)); });
    });
  };
  text(Edit1, TOptionText::OwnerPassword);
  text(Edit2, TOptionText::UserPassword);
  text(Edit3, TOptionText::Author);
  text(Edit4, TOptionText::Title);
  text(Edit5, TOptionText::Subject);
  text(Edit6, TOptionText::Keywords);
}

}  // namespace kelvra::app
