#pragma once
// How object kinds are found: by class name (object streams, readers) through the engine class
// registry, and by file extension (linked and inserted files) through a list of ".EXT=ClassName"
// pairs in which the last registration of an extension wins.
#include <memory>
#include <string>

#include "model/engine_classes.h"

namespace kelvra {

class TWPObject;

using TWPObjectRegistry = TClassRegistry<TWPObject>;
inline TWPObjectRegistry& ObjectClassRegistry() { return EngineClassRegistry<TWPObject>(); }

// Registers a class for creation by name; a name registered already keeps its first class.
template <class Derived>
bool RegisterObjectClass(const std::string& name) {
  return RegisterEngineClass(EngineClassOf<Derived, TWPObject>(name));
}

// The object of that class, made without an owner. A name that is not registered (or whose
// constructor raises) raises the first time and gives nullptr on every later call.
std::shared_ptr<TWPObject> CreateObjectByClassName(const std::string& className);

// Appends ".EXT=ClassName" (a "." is put in front of an extension without one).
void RegisterObjectExtension(const std::string& className, const std::string& extension);
// The class last registered for the extension ("jpg" and ".JPG" alike), or empty.
std::string GetObjectClassForExtension(const std::string& extension);

// The object for a file's extension. linkOnly: the file stays where it is (StreamName);
// otherwise an existing file is loaded and a size still 0 takes the natural one.
std::shared_ptr<TWPObject> CreateObjectForFile(const std::string& fileName, bool linkOnly);
// The object for an extension, at its natural size.
std::shared_ptr<TWPObject> CreateObjectForExtension(const std::string& extension);

// The path without a leading prefix (compared without regard to ASCII case).
std::string StripPathPrefix(const std::string& prefix, const std::string& path);

// Start-up of the object unit, once per process (later calls do nothing): the failed-name and
// extension lists are empty, the default field-text hook is installed, and TWPObject,
// TWPObjectField, TWPTagField and TWPOHorzLine are registered by name.
void StartObjectUnit();
// Forgets the failed names and the extensions (for tests that start over).
void ResetObjectRegistryLists();

}  // namespace kelvra
