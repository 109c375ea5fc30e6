#pragma once
// The base of objects embedded in the text (pictures, rules, fields, form elements). This holds
// what the document's object list works with; the kinds of object build on it.
#include <cstdint>
#include <functional>
#include <string>

namespace kelvra {

struct TTextObj;
class TWPObject;

// Asked before the object list frees an object; clearing canFree keeps the object, which then
// stays with whoever holds another reference to it.
using TWPObjectQueryFreeEvent = std::function<void(TWPObject* sender, bool& canFree)>;

class TWPObject {
 public:
  TWPObject() = default;
  TWPObject(const TWPObject&) = delete;
  TWPObject& operator=(const TWPObject&) = delete;
  virtual ~TWPObject() = default;

  TWPObjectQueryFreeEvent OnQueryFree;
  // Set once the host has prepared the object (loaded its linked data).
  bool Prepared = false;
  // The text object that holds this object, while the object list works on it.
  TTextObj* TextObject = nullptr;
  // A value the PDF side keeps per object during one export; -1 = none.
  int32_t PrintMark = -1;
  std::string ObjName;
};

}  // namespace kelvra
