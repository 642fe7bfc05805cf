// Pull reader for JSON text that record readers drive: the reader of a record knows which value
// it expects next and asks the cursor for exactly that, so the first fault in document order is
// the one reported, whether it is a syntax fault or a value of the wrong kind.
//
// Syntax: RFC 8259; white space is space, tab, line feed and carriage return only (a byte-order
// mark is not white space). Integers are kept apart from fractions: an integer within
// -9223372036854775808 ... 18446744073709551615 is an integer; a number with a fraction or an
// exponent, a larger integer and -0 are floating-point numbers.
//
// Nesting: every array or object that is read (records, lists, values read with read_value)
// uses the depth budget; opening one while 127 are open fails with "recursion limit exceeded".
// skip_value() skips a value of any depth without the budget and without recursion.
//
// Positions: every fault carries " at line L column C". The reader stops at a byte offset just
// after the last byte it examined (read or looked at) before finding the fault; L is 1 plus the
// number of line feeds before that offset, and C is the number of bytes between the start of
// that line and the offset. So C is the 1-based column of the last byte examined: the offending
// character for a character that does not fit, the last byte of a value that has the wrong type
// or range, the opening bracket of an array or object met where another type was expected, the
// closing bracket for a missing field or a short array, the second key's closing quote for a
// duplicate field, and the last byte of the text when the text ends early. An empty text gives
// line 1 column 0; a byte-order mark at the start gives line 1 column 1. A control character
// that is a line feed inside a string is reported at column 0 of the next line.
//
// Faults are sticky: after the first one every call returns failure and error() keeps the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

class JsonValue;

struct JsonError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
  // "{message} at line {line} column {column}"
  std::string text() const;
};

class JsonCursor {
 public:
  static constexpr int kDepthBudget = 128;

  explicit JsonCursor(std::string_view text);

  enum class Form { Array, Object, Fault };
  enum class Step { Item, End, Fault };
  enum class Kind { Null, Bool, Number, String, Array, Object, Fault };

  bool failed() const { return error_.has_value(); }
  const JsonError& error() const { return *error_; }

  // The kind of the next value, judged by its first byte, without reading it (a pending ':' is
  // taken). Fault at the end of the text ("EOF while parsing a value") or at a byte that starts
  // no value ("expected value").
  Kind peek_kind();

  // The next value must be an array or an object (a record in array or object form). Any other
  // value fails with "invalid type: {found}, expected {what}".
  Form begin_record(std::string_view what);
  // The next value must be an array (a list); else the invalid-type fault, {what} as given.
  bool begin_list(std::string_view what = "a sequence");

  // Inside an array: Item when another element follows (call a read function for it), End when
  // the array closed (its ']' is consumed).
  Step next_element();
  // Ends an array whose reader wants no more elements: ']' is consumed; another element fails
  // with "trailing characters" and a comma before ']' with "trailing comma".
  bool end_array();
  // Inside an object: Item with the key (escapes resolved) when a member follows (its value is
  // read next, the ':' is taken by the read function), End when the object closed.
  Step next_key(std::string& key);

  // Typed values.
  bool read_string(std::string& out);  // {what} "a string"
  bool read_bool(bool& out);           // {what} "a boolean"
  // An integer from 0 to max: a fraction fails with "invalid type", a negative or too large
  // integer with "invalid value: integer `n`, expected {what}".
  bool read_unsigned(std::uint64_t max, std::string_view what, std::uint64_t& out);
  // A string, with {what} in the invalid-type fault (for example "variant identifier").
  bool read_identifier(std::string& out, std::string_view what);
  // For optional values: consumes a null and sets is_null, else leaves the value to be read.
  bool take_null(bool& is_null);
  // Reads any value into a JsonValue (containers use the depth budget; repeated keys merged as
  // JsonValue::parse does).
  bool read_value(JsonValue& out);
  // Skips one well-formed value of any depth, iteratively and without the depth budget.
  bool skip_value();

  // The text must end here, but for white space; else "trailing characters".
  bool finish();

  // Record faults at the current stop position (after the last byte examined). Return false.
  bool fail(std::string_view message);

 private:
  int peek_ws();
  int value_start();
  bool take_colon();
  bool enter();
  bool fail_at(std::size_t offset, std::string_view message);
  bool fail_here(std::string_view message) { return fail_at(pos_, message); }
  bool fail_peek(std::string_view message);
  bool invalid_type(std::string_view what);
  bool parse_ident(std::string_view rest);
  struct Number;
  bool parse_number(Number* out);
  bool scan_string(std::string* out);
  bool scan_escape(std::string* out);
  bool read_hex4(unsigned& out);
  bool read_value_inner(JsonValue& out);

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool colon_pending_ = false;
  bool first_[kDepthBudget + 1] = {};
  std::optional<JsonError> error_;
  std::string scratch_;
  std::vector<char> skip_stack_;
};

}  // namespace harnwick
