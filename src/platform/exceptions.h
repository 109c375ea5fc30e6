#pragma once
// The failure hierarchy: every failure is an exception carrying a message text, and handlers
// catch them all alike through the base class.
#include <cstring>
#include <exception>
#include <string>

namespace kelvra {

// The platform's plain exception.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// A class name that is not registered: "Class %s not found".
class EClassNotFound : public Exception {
 public:
  explicit EClassNotFound(const std::string& className)
      : Exception("Class " + className + " not found") {}
};

// A file that cannot be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// Reading or writing past what a stream holds.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

// The system refused an operation: out of memory, a read or write error, a full disk. Such a
// failure is never a fault of the document being read or written. The message is the system's
// reason unless the thrower names the file it concerns.
class EOSError : public Exception {
 public:
  explicit EOSError(int errorCode) : Exception(std::strerror(errorCode)), ErrorCode(errorCode) {}
  EOSError(int errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

// A text that is not a valid number or colour.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The engine's own failures.
class EWPIOClassError : public Exception {
 public:
  using Exception::Exception;
};
class EWPEngineError : public Exception {
 public:
  using Exception::Exception;
};
class EWPEngineModeError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kelvra
