#include "readers/html/element_tree.h"

#include "platform/text.h"

namespace kelvra {

namespace {

bool HasNonBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 32) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWPXMLOneLevel

TWPXMLOneLevel::~TWPXMLOneLevel() { FreeChildren(); }

void TWPXMLOneLevel::FreeChildren() {
  // Each node is detached from its children before it is destroyed, so no destructor ever
  // descends: the depth of the tree costs heap, never stack.
  std::vector<std::unique_ptr<TWPXMLOneLevel>> pending = std::move(children_);
  children_.clear();
  while (!pending.empty()) {
    std::unique_ptr<TWPXMLOneLevel> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    node->children_.clear();
  }
}

TWPXMLOneLevel* TWPXMLOneLevel::Add(std::unique_ptr<TWPXMLOneLevel> child) {
  child->parent_ = this;
  child->tree_ = tree_;
  children_.push_back(std::move(child));
  if (tree_ && tree_->SingleRoot && this == tree_->Root() && children_.size() > 1) {
    children_.pop_back();
    throw EWPXMLMultipleEntriesOnFirstLevelError();
  }
  return children_.back().get();
}

std::unique_ptr<TWPXMLOneLevel> TWPXMLOneLevel::Extract(int index) {
  std::unique_ptr<TWPXMLOneLevel> child = std::move(children_.at(static_cast<size_t>(index)));
  children_.erase(children_.begin() + index);
  child->parent_ = nullptr;
  return child;
}

void TWPXMLOneLevel::Clear() {
  FreeChildren();
  Text.clear();
  Comment.clear();
  IsEmptyElement = false;
  ClosedByEndTag = false;
  parseSerial_ = 0;
  attributes_.reset();
}

void TWPXMLOneLevel::SetName(std::string_view name) {
  name_.assign(name);
  lowerName_ = LowerCase(name);
  isText_ = name.empty();
}

TWPXMLOneLevel* TWPXMLOneLevel::FindChild(std::string_view name) const {
  const std::string lower = LowerCase(name);
  for (const auto& child : children_) {
    if (!child->isText_ && child->lowerName_.size() == lower.size() && child->lowerName_ == lower) {
      return child.get();
    }
  }
  return nullptr;
}

TWPXMLOneLevel* TWPXMLOneLevel::FindDescendant(std::string_view name) const {
  const std::string lower = LowerCase(name);
  // Nodes still to visit, the next one last: children are pushed in reverse order.
  std::vector<TWPXMLOneLevel*> pending;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) pending.push_back(it->get());
  while (!pending.empty()) {
    TWPXMLOneLevel* node = pending.back();
    pending.pop_back();
    if (!node->isText_ && node->lowerName_.size() == lower.size() && node->lowerName_ == lower) return node;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) pending.push_back(it->get());
  }
  return nullptr;
}

void TWPXMLOneLevel::SetAttribute(std::string_view name, std::string_view value) {
  if (!attributes_) attributes_ = std::make_unique<TWPXMLAttributeList>();
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append(1, '=').append(value);
  const int index = IndexOfAttribute(*attributes_, name);
  if (index >= 0) {
    (*attributes_)[static_cast<size_t>(index)] = std::move(line);
  } else {
    attributes_->push_back(std::move(line));
  }
}

void TWPXMLOneLevel::AddAttributes(const TWPXMLAttributeList& list) {
  for (const std::string& line : list) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) SetAttribute(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
  }
}

// ---------------------------------------------------------------------------------------------
// TWPCustomXMLTree

TWPCustomXMLTree::TWPCustomXMLTree() { Root(); }

TWPCustomXMLTree::~TWPCustomXMLTree() = default;

TWPXMLOneLevel* TWPCustomXMLTree::Root() {
  if (!root_) {
    root_ = NewNode();
    root_->SetName({});
    root_->isText_ = false;  // the root has no name but is no text node
    root_->tree_ = this;
  }
  return root_.get();
}

void TWPCustomXMLTree::Parse() {
  pendingComment_.clear();
  if (!MergeSameNames) Clear();
  ++parseSerial_;
  TWPCustomXMLInterface::Parse();
}

void TWPCustomXMLTree::StartElement(const std::string& name, std::unique_ptr<TWPXMLAttributeList>& attributes,
                                    bool emptyElement) {
  ElementStackEntry* top = TopEntry();
  TWPXMLOneLevel* parent = (top && top->Node) ? top->Node : Root();

  TWPXMLOneLevel* node = nullptr;
  if (MergeSameNames && parent->parseSerial_ != parseSerial_) {
    node = parent->FindChild(name);
    if (node && attributes) node->AddAttributes(*attributes);
  }
  if (!node) {
    std::unique_ptr<TWPXMLOneLevel> made = NewNode();
    made->SetName(name);
    made->IsEmptyElement = emptyElement;
    made->attributes_ = std::move(attributes);
    made->parseSerial_ = parseSerial_;
    if (!pendingComment_.empty()) {
      made->Comment += pendingComment_;
      pendingComment_.clear();
    }
    node = parent->Add(std::move(made));
  } else if (!pendingComment_.empty()) {
    node->Comment += pendingComment_;
    pendingComment_.clear();
  }
  if (!emptyElement) {
    textTarget_ = node;
    if (top) top->Node = node;
  }
  TWPCustomXMLInterface::StartElement(name, attributes, emptyElement);
}

void TWPCustomXMLTree::EndElement(const std::string& name) {
  if (ClosingByOwnEndTag() && ClosingNode()) ClosingNode()->ClosedByEndTag = true;
  ElementStackEntry* top = TopEntry();
  textTarget_ = top ? top->Node : nullptr;
  TWPCustomXMLInterface::EndElement(name);
}

void TWPCustomXMLTree::Comment(const std::string& text) {
  // A style element's text never arrives here: the tokenizer takes it as raw text.
  if (pendingComment_.empty()) {
    pendingComment_ = Trim(text);
  } else {
    pendingComment_ += " -->\r\n <!-- ";
    pendingComment_ += Trim(text);
  }
  TWPCustomXMLInterface::Comment(text);
}

void TWPCustomXMLTree::Text(const std::string& text) {
  // Text outside every element (a page without tags, words before the first tag, between
  // elements at the top or after the last one) is the page's text as much as any: the root holds
  // it in document order. A tree of one root element has nothing beside that element.
  TWPXMLOneLevel* target = textTarget_ ? textTarget_ : SingleRoot ? nullptr : Root();
  if (target) {
    if (target->Count() == 0) {
      target->Text += text;
    } else if (TextNodes && !text.empty()) {
      // Blanks or a line break between two elements ("</b> <i>", "</span>\n<span>") part the
      // words on either side: they stay as one soft space, which vanishes at a paragraph start.
      // Preformatted text keeps them as written.
      auto textNode = NewNode();
      textNode->SetName({});
      textNode->Text = HasNonBlank(text) || InPreformatted() ? text : std::string(1, kSoftSpace);
      textNode->parseSerial_ = parseSerial_;
      target->Add(std::move(textNode));
    }
  }
  TWPCustomXMLInterface::Text(text);
}

void TWPCustomXMLTree::Clear() {
  TWPCustomXMLInterface::Clear();
  // Stack entries and the text target point into the tree: drop them with it.
  ClearElementStack();
  textTarget_ = nullptr;
  Root()->Clear();
}

}  // namespace kelvra
