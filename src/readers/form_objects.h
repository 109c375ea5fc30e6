#pragma once
// Form-element objects: a drawn shape (TWPOShape), four objects that wrap a form control — a
// one-line text field (TWPOEdit), a list (TWPOComboBox), a check box (TWPOCheckBox) and a
// multi-line text (TWPOMemo) — and a picture the application paints (TWPOPaintBox). A document
// brings them as native objects in RTF object data, or a memo as a linked ".TXT" file; the
// conversion creates them by class name, reads their properties and data from the object stream
// and has each draw itself into a canvas rectangle. The controls are data (form_controls.h):
// nothing here shows a window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/form_controls.h"
#include "readers/picture_objects.h"

namespace kelvra {

enum TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TWPOShape : public TWPObject {
 public:
  std::string ClassName() const override { return "TWPOShape"; }
  void Draw() override;
  void GetPublishedProperties(TPublishedProperties& list) override;

  const TPen& Pen() const { return pen_; }
  const TBrush& Brush() const { return brush_; }
  // Both take the given value into the owned one; a change repaints the object.
  void SetPen(const TPen& value);
  void SetBrush(const TBrush& value);
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType value);

  // Drawn centred in the figure; a plain field (writing it does not repaint).
  std::string Caption;

 private:
  TPen pen_;
  TBrush brush_;
  TShapeType shape_ = stRectangle;
};

// What the four control objects share: the owned control (the object is its Tag), made hidden
// and off screen, its exit notification resetting the shown state and its change notification
// reporting a changed object.
template <class TControlClass>
class TWPOControlObject : public TWPObject {
 public:
  TControlClass* Control() const { return control_.get(); }
  TControl* GetControl() const override { return control_.get(); }
  // Takes a control of this object's kind (anything else, or none, leaves the object without).
  void SetControl(std::unique_ptr<TControl> control) override;
  void HideControl() override {
    if (control_) control_->Visible = false;
  }
  // Shows the control over the object at its screen position (editor side).
  void Display() override;
  std::string GetFileFilter() override;

 protected:
  TWPOControlObject();
  // The control's parent is the engine's host window (before lines are loaded into it).
  void ParentToHost();
  // Called by Display between taking the object's font and colour and placing the control.
  virtual void BeforePlacing() {}
  std::unique_ptr<TControlClass> control_;
};

class TWPOEdit : public TWPOControlObject<TEdit> {
 public:
  TWPOEdit() = default;
  std::string ClassName() const override { return "TWPOEdit"; }
  void Draw() override;
  void SetText(const std::string& value) override;
  void SetValue(const std::string& caption, const std::string& value) override;
  // The bytes up to the stream's end or the first zero byte become the text.
  void LoadFromStream(TStream& stream) override;
  std::string GetDataFormat() override { return {}; }
  void GetPublishedProperties(TPublishedProperties& list) override;
};

class TWPOComboBox : public TWPOControlObject<TComboBox> {
 public:
  TWPOComboBox() = default;
  std::string ClassName() const override { return "TWPOComboBox"; }
  int32_t GetNaturalWidth() override;
  int32_t GetNaturalHeight() override;
  void Draw() override;
  // The item index the control has before a write is its index again after it.
  void BeginWrite() override;
  void EndWrite() override;
  std::string Text() const override;
  void SetText(const std::string& value) override;
  void SetValue(const std::string& caption, const std::string& value) override;
  // The rest of the stream, as lines, becomes the item list.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  std::string GetDataFormat() override { return "TXT"; }
  void GetPublishedProperties(TPublishedProperties& list) override;

  TComboBoxStyle ComboboxStyle() const { return style_; }
  // Stored; reaches the control at once only while it has a parent window, else at its first showing.
  void SetComboboxStyle(TComboBoxStyle value);
  // The control's item index, which the object keeps as well.
  int32_t ItemIndex();
  void SetItemIndex(int32_t value);

 private:
  void BeforePlacing() override;
  TComboBoxStyle style_ = csDropDown;
  int32_t itemIndex_ = 0;
  int32_t savedItemIndex_ = 0;
  bool styleApplied_ = false;
};

class TWPOCheckBox : public TWPOControlObject<TCheckBox> {
 public:
  TWPOCheckBox() = default;
  std::string ClassName() const override { return "TWPOCheckBox"; }
  int32_t GetNaturalHeight() override;
  void Draw() override;
  void SetText(const std::string& value) override;
  // Checks the box when the value is one of the yes-words, without regard to case.
  void SetValue(const std::string& caption, const std::string& value) override;
  std::string GetFileFilter() override { return TWPObject::GetFileFilter(); }
  void GetPublishedProperties(TPublishedProperties& list) override;

  bool Checked() const { return control_ && control_->Checked(); }
  void SetChecked(bool value) {
    if (control_) control_->SetChecked(value);
  }
  TLeftRight Alignment() const { return control_ ? control_->Alignment : taLeftJustify; }
  void SetAlignment(TLeftRight value) {
    if (control_) control_->Alignment = value;
  }
};

// The last of the words that check a box: set by the start-up of the form objects, cleared by
// their finalization.
std::string& CheckBoxYesWord();
// Whether a value checks a box: "1", ".T.", "TRUE", "YES", "X" or the last yes-word, without
// regard to ASCII case.
bool IsYesWord(const std::string& value);

class TWPOMemo : public TWPOControlObject<TMemo> {
 public:
  TWPOMemo() = default;
  std::string ClassName() const override { return "TWPOMemo"; }
  // A memo made for a linked ".TXT" file (it has a stream name) stays empty: a link is followed
  // only to a picture, so no text file reaches the document. Like a link to a missing picture,
  // it keeps its place but draws nothing and gives no picture of itself.
  void Draw() override;
  std::shared_ptr<const TBitmap> GetBitmap(const char*& data, int64_t& size) override;
  // The control's text (its lines), not the object's Text.
  void SetValue(const std::string& caption, const std::string& value) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  std::string GetDataFormat() override { return "TXT"; }
  void GetPublishedProperties(TPublishedProperties& list) override;
};

// A picture that the application paints through OnPaint; without a handler it is a picture object.
class TWPOPaintBox : public TWPOImage {
 public:
  std::string ClassName() const override { return "TWPOPaintBox"; }
  void Draw() override;
  void GetPublishedProperties(TPublishedProperties& list) override;

  // Paints into the picture's bitmap; runs again only after ResetPaintFlag.
  std::function<void(TWPObject* sender)> OnPaint;
  bool Stretch = false;
};

// Start-up of the form-object unit, once per process: the check box's last yes-word is "JA";
// TWPOPaintBox, TWPOShape, TWPOImage, TWPOEdit, TWPOComboBox, TWPOCheckBox and TWPOMemo are
// registered by name in that order (a name registered already keeps its class); ".BMP", ".WMF"
// and ".EMF" lead to TWPOImage, then ".TXT" to TWPOMemo.
void StartFormObjectUnit();
// Finalization: clears the yes-word.
void FinishFormObjectUnit();

}  // namespace kelvra
