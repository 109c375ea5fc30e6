// The binary component-stream form: writer and bounded reader.
#include "platform/component_stream.h"

#include <cstring>

#include "platform/streams.h"
#include "platform/text.h"

namespace kelvra {

namespace {

// The four bytes that open every block: WriteComponent writes them first and ReadComponent
// compares them before reading anything else.
constexpr char Signature[4] = {'T', 'P', 'F', '0'};
// Lists, collections and child components nest; a hostile block must not exhaust the stack.
constexpr int MaxNesting = 32;

// Raised inside the reader when the block is short or broken; never leaves this file.
struct TBlockEnd {};

// Every read goes through Bytes, which checks the request against Left(); any shortfall throws
// TBlockEnd, which only ReadComponent catches, so a broken block unwinds the whole nested read at
// once.
class TBlockReader {
 public:
  explicit TBlockReader(TStream& stream) : stream_(stream) {}

  uint8_t Byte() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
  }
  // The count is compared with what the stream still holds before reading, so an oversized length
  // field fails at once; a Read that returns fewer bytes than asked also throws.
  void Bytes(void* buffer, int64_t count) {
    if (count < 0 || count > Left() || stream_.Read(buffer, count) != count) throw TBlockEnd{};
  }
  // Bytes are little-endian. Example: size 2, bytes FE FF gives v = 0xFFFE; bit 15 is set, so
  // every bit from 16 up is filled and the result is -2.
  int64_t Int(int size) {
    uint8_t b[8] = {};
    Bytes(b, size);
    uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[i];
    // Sign-extend from the value's own width.
    if (size < 8 && (v >> (size * 8 - 1)) & 1) v |= ~uint64_t{0} << (size * 8);
    return static_cast<int64_t>(v);
  }
  // A length-prefixed text whose length is checked against what the stream still holds.
  std::string Text(int64_t length) {
    // The length is checked before the string is allocated, so a 4-byte length of 2^31-1 in a
    // short stream is refused without reserving that memory.
    if (length < 0 || length > Left()) throw TBlockEnd{};
    std::string s(static_cast<size_t>(length), '\0');
    Bytes(s.data(), length);
    return s;
  }
  // The length is one byte, so 0..255; an empty short string is what ends property lists, set
  // items and collection items.
  std::string ShortString() { return Text(Byte()); }
  // Skipping reads into a discarded string, so it is bounded by Left() like every other read.
  void Skip(int64_t count) { (void)Text(count); }

  TPropValue Value(int depth) {
    // Depth grows by one for each list, collection item or filer-flag value nested inside another;
    // property values of a component start again at 0.
    if (depth > MaxNesting) throw TBlockEnd{};
    TPropValue v;
    // The byte is cast before it is checked; values outside the enum reach the default case.
    v.Type = static_cast<TValueType>(Byte());
    switch (v.Type) {
      case TValueType::vaNull:
      case TValueType::vaNil:
      case TValueType::vaFalse:
      case TValueType::vaTrue:
        break;
      case TValueType::vaInt8: v.Int = Int(1); break;
      case TValueType::vaInt16: v.Int = Int(2); break;
      case TValueType::vaInt32: v.Int = Int(4); break;
      case TValueType::vaInt64: v.Int = Int(8); break;
      case TValueType::vaSingle: {
        const int64_t bits = Int(4);
        float f;
        const uint32_t u = static_cast<uint32_t>(bits);
        std::memcpy(&f, &u, 4);
        v.Float = f;
        break;
      }
      case TValueType::vaDouble:
      case TValueType::vaDate:
      case TValueType::vaCurrency: {
        const int64_t bits = Int(8);
        if (v.Type == TValueType::vaCurrency) {
          // Currency is an integer scaled by 10000: raw 12345 becomes 1.2345.
          v.Float = static_cast<double>(bits) / 10000.0;
        } else {
          // Doubles and dates carry the 8 bytes of the double itself.
          std::memcpy(&v.Float, &bits, 8);
        }
        break;
      }
      case TValueType::vaExtended:
        v.Text = Text(10);  // 80-bit float: kept raw, no property of ours takes one
        break;
      case TValueType::vaString:
      case TValueType::vaIdent:
        v.Text = ShortString();
        break;
      case TValueType::vaLString:
      case TValueType::vaBinary:
      case TValueType::vaUTF8String:
        v.Text = Text(Int(4));
        break;
      case TValueType::vaWString: {
        const int64_t chars = Int(4);
        // The count is checked against half the remaining bytes before doubling, so chars * 2 can
        // neither exceed the data nor overflow.
        if (chars < 0 || chars > Left() / 2) throw TBlockEnd{};
        const std::string raw = Text(chars * 2);
        // Text is 8-bit: the low byte of each UTF-16 unit, '?' beyond Latin-1.
        for (size_t i = 0; i + 1 < raw.size(); i += 2) v.Text += raw[i + 1] ? '?' : raw[i];
        break;
      }
      case TValueType::vaSet:
        for (std::string item = ShortString(); !item.empty(); item = ShortString()) v.Items.push_back(std::move(item));
        break;
      case TValueType::vaList:
        while (Peek() != 0) (void)Value(depth + 1);
        // Consumes the zero byte that Peek saw without consuming; list elements themselves are
        // read only to move past them.
        Skip(1);
        break;
      case TValueType::vaCollection:
        // Items, each an optional order value and a property list, until a null.
        while (Peek() != 0) {
          const uint8_t t = Peek();
          // An item starts with an order value only when the next byte is one of the three integer
          // kinds.
          if (t == uint8_t(TValueType::vaInt8) || t == uint8_t(TValueType::vaInt16) || t == uint8_t(TValueType::vaInt32))
            (void)Value(depth + 1);
          // After the optional order value each item must open with the vaList byte, or the block
          // counts as broken.
          if (Byte() != uint8_t(TValueType::vaList)) throw TBlockEnd{};
          for (std::string name = ShortString(); !name.empty(); name = ShortString()) (void)Value(depth + 1);
        }
        Skip(1);
        break;
      default:
        throw TBlockEnd{};  // not a value of the format: where the block goes on is unknown
    }
    return v;
  }

  // The byte is read through the checked path and the stream is moved back one, so at the end of
  // the data a missing terminator throws rather than looping.
  uint8_t Peek() {
    const uint8_t b = Byte();
    stream_.Seek(-1, TSeekOrigin::soCurrent);
    return b;
  }

  // The component's header (optional filer flags, class, name); its properties and children.
  void Component(const TPublishedProperties* properties, TComponentReadResult* result, int depth) {
    if (depth > MaxNesting) throw TBlockEnd{};
    // A high nibble of 0xF marks the filer-flags byte; flag bit 2 means a child-position value
    // follows.
    if ((Peek() & 0xF0) == 0xF0) {
      const uint8_t flags = Byte();
      if (flags & 2) (void)Value(depth + 1);  // child position
    }
    std::string className = ShortString();
    std::string name = ShortString();
    // Children are read with a null result, so their class and component names are read and
    // dropped.
    if (result) {
      result->ClassName = std::move(className);
      result->Name = std::move(name);
    }
    for (std::string prop = ShortString(); !prop.empty(); prop = ShortString()) {
      // The value is read before the lookup so the stream advances past it even when no
      // description takes it.
      const TPropValue value = Value(0);
      if (!properties) continue;
      const TPublishedProperty* desc = nullptr;
      // The loop does not stop at a match: with two descriptions of the same name, the last one
      // wins.
      for (const TPublishedProperty& p : *properties)
        if (SameText(p.Name, prop)) desc = &p;
      bool taken = false;
      if (desc && desc->Set) {
        try {
          taken = desc->Set(value);
        } catch (...) {
          taken = false;  // a value the property refuses is skipped like an unknown one
        }
      }
      // A property with no description, no setter, a false return or an exception is recorded by
      // name.
      if (!taken && result) result->Skipped.push_back(prop);
    }
    while (Peek() != 0) Component(nullptr, nullptr, depth + 1);
    // Consumes the zero ending the child list; children are read without descriptions, so their
    // properties are only passed over.
    Skip(1);
  }

 private:
  // Clamped at 0 so a position past the end gives no negative budget.
  int64_t Left() {
    const int64_t left = stream_.Size() - stream_.Position();
    return left < 0 ? 0 : left;
  }
  TStream& stream_;
};

void WriteByte(TStream& s, uint8_t b) { s.WriteBuffer(&b, 1); }
void WriteInt(TStream& s, int64_t v, int size) {
  uint8_t b[8];
  // Little-endian, low bytes only: v = -2 with size 2 writes FE FF.
  for (int i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  s.WriteBuffer(b, size);
}
// Names of the format are short strings: longer ones are cut at 255 bytes.
void WriteShortString(TStream& s, const std::string& text) {
  const size_t n = text.size() > 255 ? 255 : text.size();
  WriteByte(s, static_cast<uint8_t>(n));
  s.WriteBuffer(text.data(), static_cast<int64_t>(n));
}

// Several kinds collapse on writing: all integers to the smallest width, strings by length, and
// unlisted kinds to vaNil.
void WriteValue(TStream& s, const TPropValue& v) {
  switch (v.Type) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64: {
      // The smallest kind that holds the value, as the format's writers choose it.
      if (v.Int >= -128 && v.Int <= 127) {
        WriteByte(s, uint8_t(TValueType::vaInt8));
        WriteInt(s, v.Int, 1);
      } else if (v.Int >= -32768 && v.Int <= 32767) {
        WriteByte(s, uint8_t(TValueType::vaInt16));
        WriteInt(s, v.Int, 2);
      } else if (v.Int >= INT32_MIN && v.Int <= INT32_MAX) {
        WriteByte(s, uint8_t(TValueType::vaInt32));
        WriteInt(s, v.Int, 4);
      } else {
        WriteByte(s, uint8_t(TValueType::vaInt64));
        WriteInt(s, v.Int, 8);
      }
      break;
    }
    case TValueType::vaString:
    case TValueType::vaLString:
      // vaString and vaLString are chosen by length, not by the stored Type: a 10-byte vaLString
      // is written as vaString.
      if (v.Text.size() <= 255) {
        WriteByte(s, uint8_t(TValueType::vaString));
        WriteShortString(s, v.Text);
      } else {
        WriteByte(s, uint8_t(TValueType::vaLString));
        WriteInt(s, static_cast<int64_t>(v.Text.size()), 4);
        s.WriteString(v.Text);
      }
      break;
    case TValueType::vaIdent:
      WriteByte(s, uint8_t(TValueType::vaIdent));
      WriteShortString(s, v.Text);
      break;
    case TValueType::vaSet:
      WriteByte(s, uint8_t(TValueType::vaSet));
      for (const std::string& item : v.Items)
        if (!item.empty()) WriteShortString(s, item);
      WriteByte(s, 0);
      break;
    case TValueType::vaBinary:
      WriteByte(s, uint8_t(TValueType::vaBinary));
      WriteInt(s, static_cast<int64_t>(v.Text.size()), 4);
      s.WriteString(v.Text);
      break;
    case TValueType::vaDouble: {
      WriteByte(s, uint8_t(TValueType::vaDouble));
      int64_t bits;
      std::memcpy(&bits, &v.Float, 8);
      WriteInt(s, bits, 8);
      break;
    }
    case TValueType::vaTrue:
    case TValueType::vaFalse:
    case TValueType::vaNil:
    case TValueType::vaNull:
      WriteByte(s, uint8_t(v.Type));
      break;
    default:
      WriteByte(s, uint8_t(TValueType::vaNil));  // kinds no property of ours writes
      break;
  }
}

}  // namespace

// Marked vaInt32 whatever the value; WriteValue picks the actual width, and IsInteger accepts all
// four kinds on reading.
TPropValue TPropValue::Integer(int64_t v) {
  TPropValue p = Of(TValueType::vaInt32);
  p.Int = v;
  return p;
}
TPropValue TPropValue::String(std::string v) {
  TPropValue p = Of(TValueType::vaString);
  p.Text = std::move(v);
  return p;
}
TPropValue TPropValue::Ident(std::string v) {
  TPropValue p = Of(TValueType::vaIdent);
  p.Text = std::move(v);
  return p;
}
TPropValue TPropValue::Set(std::vector<std::string> items) {
  TPropValue p = Of(TValueType::vaSet);
  p.Items = std::move(items);
  return p;
}

bool TPropValue::IsInteger() const {
  return Type == TValueType::vaInt8 || Type == TValueType::vaInt16 || Type == TValueType::vaInt32 ||
         Type == TValueType::vaInt64;
}
// vaIdent and vaBinary are not counted as text here, though both carry Text.
bool TPropValue::IsText() const {
  return Type == TValueType::vaString || Type == TValueType::vaLString || Type == TValueType::vaWString ||
         Type == TValueType::vaUTF8String;
}

void WriteComponent(TStream& stream, const std::string& className, const std::string& name,
                    const TPublishedProperties& properties) {
  stream.WriteBuffer(Signature, 4);
  WriteShortString(stream, className);
  WriteShortString(stream, name);
  for (const TPublishedProperty& p : properties) {
    // A property without a getter is never written; an empty Stored means the value is always
    // written.
    if (!p.Get || (p.Stored && !p.Stored())) continue;
    WriteShortString(stream, p.Name);
    WriteValue(stream, p.Get());
  }
  WriteByte(stream, 0);  // end of the properties
  WriteByte(stream, 0);  // end of the (empty) child list
}

TComponentReadResult ReadComponent(TStream& stream, const TPublishedProperties& properties) {
  TComponentReadResult result;
  TBlockReader reader(stream);
  try {
    char sig[4];
    reader.Bytes(sig, 4);
    // On a wrong signature the four bytes are given back to the stream and the result stays
    // incomplete with empty names.
    if (std::memcmp(sig, Signature, 4) != 0) {
      stream.Seek(-4, TSeekOrigin::soCurrent);
      return result;
    }
    reader.Component(&properties, &result, 0);
    // Set only when Component returns without throwing, that is, when every terminator of the
    // block was found.
    result.Complete = true;
  } catch (const TBlockEnd&) {
    // Short or broken: what was read stays.
  }
  return result;
}

}  // namespace kelvra
