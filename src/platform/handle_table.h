#pragma once
// Objects that cross the PDF engine library's boundary as 32-bit integers (a bitmap made for a
// paint item, a page's display list) are registered here under a handle. A 64-bit pointer does
// not fit the 32-bit fields of the records, and a handle that is looked up, never dereferenced,
// cannot point the library at freed memory: a stale or foreign handle finds nothing.
//
// The table is process-wide and lives in its own shared library, so the converter and the PDF
// engine module (which hides every other symbol of its platform copy) look into the same one.
// Every caller registers and removes on the one GUI thread.
//
// What each kind holds: Bitmap a TBitmap (platform/pictures/bitmap.h), DisplayList a
// TDisplayList (platform/display_list.h).
#include <cstdint>
#include <memory>

namespace kelvra {

enum class THandleKind : uint8_t { Bitmap = 1, DisplayList = 2 };

class THandleTable {
 public:
  // A fresh non-zero handle for object (which must not be null).
  static int32_t Add(THandleKind kind, std::shared_ptr<const void> object);
  // The object under handle when it is of that kind, else nullptr.
  template <class T>
  static std::shared_ptr<const T> Find(int32_t handle, THandleKind kind) {
    return std::static_pointer_cast<const T>(FindObject(handle, kind));
  }
  static void Remove(int32_t handle);
  static size_t Count();

 private:
  static std::shared_ptr<const void> FindObject(int32_t handle, THandleKind kind);
};

}  // namespace kelvra
