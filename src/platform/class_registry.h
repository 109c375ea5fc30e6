#pragma once
// Creating objects from a class name, as documents and settings name them.
// One registry per base class; names are compared without regard to ASCII case.
// Registration happens in the explicit start-up functions, never in static initialisers.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace kelvra {

template <class Base, class... Args>
class TClassRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Base>(Args...)>;

  // Registers name; a name already registered keeps its first factory (returns false).
  bool Register(const std::string& name, Factory factory) {
    if (Find(name)) return false;
    entries_.push_back({name, std::move(factory)});
    return true;
  }
  void Unregister(const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return SameText(e.name, name); });
  }
  bool IsRegistered(const std::string& name) const { return Find(name) != nullptr; }

  // Raises EClassNotFound for an unknown name; may return nullptr when the factory yields nothing.
  std::unique_ptr<Base> Create(const std::string& name, Args... args) const {
    const Entry* e = Find(name);
    if (!e) throw EClassNotFound(name);
    return e->factory(std::forward<Args>(args)...);
  }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string name;
    Factory factory;
  };
  const Entry* Find(const std::string& name) const {
    for (const Entry& e : entries_)
      if (SameText(e.name, name)) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
};

}  // namespace kelvra
