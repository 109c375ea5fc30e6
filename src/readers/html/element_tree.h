#pragma once
// The element tree built from the markup tokenizer's events: one TWPXMLOneLevel node per element
// or kept text run, children in document order.
//
// Unclosed <p>, <li> or <font> tags nest one level each, so real pages reach thousands of levels
// and hostile ones any depth. Nothing here recurses along the tree: freeing, searching and
// walking all keep their own stack on the heap.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "readers/html/markup_tokenizer.h"

namespace kelvra {

class TWPCustomXMLTree;

class EWPXMLMultipleEntriesOnFirstLevelError : public Exception {
 public:
  EWPXMLMultipleEntriesOnFirstLevelError() : Exception("On first XML level only one element is allowed!") {}
};

class TWPXMLOneLevel {
 public:
  explicit TWPXMLOneLevel(std::string_view name = {}) { SetName(name); }
  virtual ~TWPXMLOneLevel();
  TWPXMLOneLevel(const TWPXMLOneLevel&) = delete;
  TWPXMLOneLevel& operator=(const TWPXMLOneLevel&) = delete;

  // Children.
  int Count() const { return static_cast<int>(children_.size()); }
  TWPXMLOneLevel* Items(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
  // Appends a child, setting its parent and tree. Under the tree's SingleRoot a second child of
  // the root is taken out again and EWPXMLMultipleEntriesOnFirstLevelError raised.
  TWPXMLOneLevel* Add(std::unique_ptr<TWPXMLOneLevel> child);
  // Takes a child out of the list and hands it to the caller.
  std::unique_ptr<TWPXMLOneLevel> Extract(int index);
  void Delete(int index) { Extract(index); }
  // Frees every node below this one and resets texts, flags and attributes.
  void Clear();

  TWPXMLOneLevel* Parent() const { return parent_; }
  TWPCustomXMLTree* Tree() const { return tree_; }

  const std::string& Name() const { return name_; }
  const std::string& LowerName() const { return lowerName_; }
  // A node whose name is empty is a text node.
  void SetName(std::string_view name);
  bool IsText() const { return isText_; }
  bool IsName(std::string_view lowerName) const { return lowerName_ == lowerName; }

  // The first direct child element (text nodes skipped) of that name, any case; or none.
  TWPXMLOneLevel* FindChild(std::string_view name) const;
  // The first element of that name anywhere below, depth first (a child is tested, then
  // searched, before the next child); or none.
  TWPXMLOneLevel* FindDescendant(std::string_view name) const;

  const TWPXMLAttributeList* Attributes() const { return attributes_.get(); }
  void SetAttributes(std::unique_ptr<TWPXMLAttributeList> attributes) { attributes_ = std::move(attributes); }
  std::string GetAttribute(std::string_view name) const { return GetAttributeValue(attributes_.get(), name); }
  void SetAttribute(std::string_view name, std::string_view value);
  // SetAttribute for every line of the list that holds a '='.
  void AddAttributes(const TWPXMLAttributeList& list);

  bool IsEmptyElement = false;  // closed in its own tag
  bool ClosedByEndTag = false;  // its own end tag stands in the page
  std::string Text;             // own text (before the first child), or a text node's text
  std::string Comment;          // comments that stood before the start tag

 private:
  friend class TWPCustomXMLTree;
  void FreeChildren();

  std::vector<std::unique_ptr<TWPXMLOneLevel>> children_;
  TWPXMLOneLevel* parent_ = nullptr;
  TWPCustomXMLTree* tree_ = nullptr;
  std::string name_;
  std::string lowerName_;
  bool isText_ = true;
  unsigned parseSerial_ = 0;  // the parse whose start tag made the node
  std::unique_ptr<TWPXMLAttributeList> attributes_;
};

// Visits node and everything below it in document order without recursion. enter(n) runs before
// n's children and returns false to skip them; leave(n) runs after them (also for skipped ones).
template <class Enter, class Leave>
void WalkTree(TWPXMLOneLevel& node, Enter&& enter, Leave&& leave) {
  struct Frame {
    TWPXMLOneLevel* Node;
    int Next;
  };
  std::vector<Frame> stack;
  if (!enter(node)) {
    leave(node);
    return;
  }
  stack.push_back({&node, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next >= top.Node->Count()) {
      TWPXMLOneLevel* done = top.Node;
      stack.pop_back();
      leave(*done);
      continue;
    }
    TWPXMLOneLevel* child = top.Node->Items(top.Next++);
    if (enter(*child)) {
      stack.push_back({child, 0});
    } else {
      leave(*child);
    }
  }
}

class TWPCustomXMLTree : public TWPCustomXMLInterface {
 public:
  TWPCustomXMLTree();
  ~TWPCustomXMLTree() override;

  TWPXMLOneLevel* Root();

  void Parse() override;
  void StartElement(const std::string& name, std::unique_ptr<TWPXMLAttributeList>& attributes,
                    bool emptyElement) override;
  void EndElement(const std::string& name) override;
  void Comment(const std::string& text) override;
  void Text(const std::string& text) override;
  void Clear() override;

  TWPXMLOneLevel* TextTarget() const { return textTarget_; }
  const std::string& PendingComment() const { return pendingComment_; }

  bool TextNodes = false;       // keep text after a child element as text nodes
  bool SingleRoot = false;      // only one element on the first level
  bool MergeSameNames = false;  // keep the tree between parses, reuse children of the same name

 protected:
  // Makes the nodes of this tree; a subclass may return its own node class.
  virtual std::unique_ptr<TWPXMLOneLevel> NewNode() { return std::make_unique<TWPXMLOneLevel>(); }

 private:
  std::unique_ptr<TWPXMLOneLevel> root_;
  TWPXMLOneLevel* textTarget_ = nullptr;
  std::string pendingComment_;
  unsigned parseSerial_ = 0;
};

}  // namespace kelvra
