#pragma once
// Engine classes (readers, writers, object kinds) that documents and settings name by class
// name. Each base class has one process-wide registry; the start-up of each unit registers its
// classes in the fixed start-up order, never from static initialisers.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/class_registry.h"

namespace kelvra {

// The process-wide registry of classes derived from Base, made with Args.
template <class Base, class... Args>
TClassRegistry<Base, Args...>& EngineClassRegistry() {
  static TClassRegistry<Base, Args...> registry;
  return registry;
}

// A class by name, as registration takes it.
template <class Base, class... Args>
struct TEngineClass {
  std::string Name;
  typename TClassRegistry<Base, Args...>::Factory Create;
};

// The engine class of Derived under its name: made by Derived's constructor with Args.
template <class Derived, class Base, class... Args>
TEngineClass<Base, Args...> EngineClassOf(std::string name) {
  return {std::move(name), [](Args... args) -> std::unique_ptr<Base> {
            return std::make_unique<Derived>(std::forward<Args>(args)...);
          }};
}

// Registers a class for creation by name unless a class of that name is registered already.
template <class Base, class... Args>
bool RegisterEngineClass(const TEngineClass<Base, Args...>& cls) {
  return EngineClassRegistry<Base, Args...>().Register(cls.Name, cls.Create);
}

template <class Base, class... Args>
void RegisterEngineClasses(std::initializer_list<TEngineClass<Base, Args...>> classes) {
  for (const auto& cls : classes) RegisterEngineClass(cls);
}

}  // namespace kelvra
