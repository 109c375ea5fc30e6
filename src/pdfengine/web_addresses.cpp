#include "pdfengine/web_addresses.h"

#include "platform/text.h"

namespace kelvra::pdf {
namespace {

// ASCII only: the user's locale must not decide what an address is.
bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes 0 to 32 and 127 split tokens. Bytes above 127 do not, so a UTF-8 sequence stays inside its
// token.
bool IsSeparator(unsigned char c) {
  return c <= 32 || c == '<' || c == '>' || c == '"' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == 127;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() > prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool IsMailAddress(std::string_view token) {
  size_t at = token.find('@');
  if (at == 0 || at == std::string_view::npos || token.find('@', at + 1) != std::string_view::npos) return false;
  for (size_t i = 0; i < at; ++i) {
    unsigned char c = static_cast<unsigned char>(token[i]);
    if (!(IsAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-')) return false;
  }
  std::string_view domain = token.substr(at + 1);
  size_t dot = domain.rfind('.');
  if (domain.empty() || dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
  for (unsigned char c : domain) {
    if (!(IsAlnum(c) || c == '.' || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::vector<TWebAddress> FindWebAddresses(std::string_view text) {
  std::vector<TWebAddress> found;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(static_cast<unsigned char>(text[i]))) ++i;
    size_t begin = i;
    while (i < text.size() && !IsSeparator(static_cast<unsigned char>(text[i]))) ++i;
    size_t end = i;
    while (end > begin && std::string_view(".,;:!?'").find(text[end - 1]) != std::string_view::npos) --end;
    std::string_view token = text.substr(begin, end - begin);
    // A token is empty when it was all punctuation or the text ended after separators. i has
    // already moved past it, so the loop still advances.
    if (token.empty()) continue;
    std::string uri;
    if (StartsWithNoCase(token, "http://") || StartsWithNoCase(token, "https://") ||
        StartsWithNoCase(token, "ftp://") || StartsWithNoCase(token, "mailto:")) {
      uri = std::string(token);
    } else if (StartsWithNoCase(token, "www.") && token.find('.', 4) != std::string_view::npos &&
               token.back() != '.') {
      uri = "http://" + std::string(token);
    } else if (IsMailAddress(token)) {
      uri = "mailto:" + std::string(token);
    } else {
      continue;
    }
    found.push_back({begin, end, UriBytes(uri)});
  }
  return found;
}

std::string UriBytes(std::string_view target) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (unsigned char c : target) {
    // Spaces, control bytes and bytes above 127 become %XX with upper-case hex: a space gives
    // "%20" and byte 0xE9 gives "%E9". Every other byte, '%' included, is copied unchanged.
    if (c > 127 || c <= 32) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace kelvra::pdf
