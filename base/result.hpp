// Errors as values: every boundary of the project returns Result<T> instead of throwing.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velomir {

// What kind of failure an error is, for callers that act on the kind rather than
// on the text (which is meant for people and pages).
enum class ErrorCode {
  kInternal,          // anything else: the shell, the engine, the system
  kOffline,           // the server could not be reached or gave no usable answer
  kNotAllowed,        // the caller has no permission
  kInvalidArguments,  // the caller's arguments are missing or of the wrong type
  kNotFound,          // no such command, window or file
};

struct Error {
  std::string message;
  ErrorCode code = ErrorCode::kInternal;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }
inline Error fail(ErrorCode code, std::string message) { return Error{std::move(message), code}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace velomir
