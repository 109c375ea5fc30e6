#pragma once
// Finding web and mail addresses in run text (for automatic links) and writing link targets as
// URIs.
#include <string>
#include <string_view>
#include <vector>

namespace kelvra::pdf {

struct TWebAddress {
  size_t Begin = 0;  // byte range in the text
  size_t End = 0;
  std::string Uri;
};

// Addresses starting with http://, https://, ftp://, mailto: or www., and plain mail addresses
// (name@domain.tld); trailing punctuation is not part of the address.
std::vector<TWebAddress> FindWebAddresses(std::string_view text);

// A link target as URI bytes: bytes above 127, controls and blanks percent-encoded.
std::string UriBytes(std::string_view target);

}  // namespace kelvra::pdf
