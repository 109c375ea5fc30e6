#pragma once
// The binary component-stream form in which objects carry their published properties: the
// signature "TPF0", the root's class and component names, then (name, typed value) pairs ended
// by an empty name, then the child list ended by a zero byte.
//
// The reader takes untrusted bytes: every length is checked against the data that is there,
// nesting is capped, and a short or broken block ends the read with what was read so far.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvra {

class TStream;

// The value kinds of the format, numbered as the format numbers them.
enum class TValueType : uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

// One property value as read or to be written. Integers of every width land in Int; the text
// kinds (strings, identifiers, binary data) in Text; set members in Items.
struct TPropValue {
  TValueType Type = TValueType::vaNull;
  int64_t Int = 0;
  double Float = 0;
  std::string Text;
  std::vector<std::string> Items;

  static TPropValue Integer(int64_t v);
  static TPropValue Boolean(bool v) { return Of(v ? TValueType::vaTrue : TValueType::vaFalse); }
  static TPropValue Of(TValueType type) {
    TPropValue p;
    p.Type = type;
    return p;
  }
  static TPropValue String(std::string v);
  static TPropValue Ident(std::string v);
  static TPropValue Set(std::vector<std::string> items);

  bool IsInteger() const;
  bool IsBoolean() const { return Type == TValueType::vaTrue || Type == TValueType::vaFalse; }
  bool IsText() const;
  bool AsBoolean() const { return Type == TValueType::vaTrue; }
};

// How one published property of a class is read and written.
struct TPublishedProperty {
  std::string Name;
  std::function<TPropValue()> Get;
  // False when the value does not fit the property; the reader then skips it.
  std::function<bool(const TPropValue&)> Set;
  // False when the value equals the property's default and is not written.
  std::function<bool()> Stored;
};
using TPublishedProperties = std::vector<TPublishedProperty>;

// Writes the root component with the stored properties, in the order given.
void WriteComponent(TStream& stream, const std::string& className, const std::string& name,
                    const TPublishedProperties& properties);

struct TComponentReadResult {
  bool Complete = false;  // the block ended where the format says it ends
  std::string ClassName;
  std::string Name;
  std::vector<std::string> Skipped;  // properties the class does not know, or values that did not fit
};

// Reads a root component written by WriteComponent (or by any writer of the format) and hands
// each property to its description, matched by name without regard to case. The stream is left
// after the block, or where the read stopped when the block is short or broken.
TComponentReadResult ReadComponent(TStream& stream, const TPublishedProperties& properties);

}  // namespace kelvra
