#pragma once
// The root of the engine's assignable objects. Assign copies another object's state; a class
// that cannot take the source passes it to the source's AssignTo, and the root raises there.
// DefineProperties declares extra streamed properties, as the engine's "Data" property.
#include <functional>
#include <string>

namespace kelvra {

class TStream;

// Receives the extra properties an object streams besides its published ones.
class TFiler {
 public:
  virtual ~TFiler() = default;
  using TStreamProc = std::function<void(TStream&)>;
  // hasData tells a writing filer whether the property is to be written at all.
  virtual void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                                    bool hasData) = 0;
};

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;

  virtual void AssignTo(TPersistent& dest) const;
  virtual void DefineProperties(TFiler& filer);
  virtual void Assign(const TPersistent& source);
  // Shown in the "cannot assign" message.
  virtual std::string ClassName() const { return "TPersistent"; }
};

}  // namespace kelvra
