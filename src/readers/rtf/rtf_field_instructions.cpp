/*
 * Parses parts of an RTF field instruction: quoted text, where a doubled quote stands for one
 * quote. It also finds a hyperlink's target: the first unclaimed quoted text is the address, and
 * an \l argument is added after '#'.
 */
#include "readers/rtf/rtf_field_instructions.h"

#include <algorithm>

namespace kelvra {

// When s[i] is not a quote, end stays at i and the result is empty. Text with no closing quote
// runs to the end of s. For the text "a""b" starting at i, the result is a"b and end is just past
// the closing quote.
std::string QuotedTextAt(const std::string& s, size_t i, size_t& end) {
  end = i;
  std::string out;
  if (i >= s.size() || s[i] != '"') return out;
  for (++i; i < s.size(); ++i) {
    if (s[i] == '"') {
      if (i + 1 < s.size() && s[i + 1] == '"') {
        out.push_back('"');
        ++i;
        continue;
      }
      end = i + 1;
      return out;
    }
    out.push_back(s[i]);
  }
  end = s.size();
  return out;
}

std::string HyperlinkTarget(const std::string& instruction, size_t from, const std::vector<TFieldSwitch>& switches) {
  struct Quoted {
    size_t Start;
    std::string Text;
    bool Claimed = false;
  };
  std::vector<Quoted> quoted;
  for (size_t i = from; i < instruction.size();) {
    if (instruction[i] != '"') {
      ++i;
      continue;
    }
    size_t end = i;
    std::string text = QuotedTextAt(instruction, i, end);
    quoted.push_back({i, std::move(text)});
    // Scanning resumes past the quoted text just read, and always moves forward by at least one
    // character.
    i = std::max(end, i + 1);
  }
  std::string place;
  for (const TFieldSwitch& sw : switches) {
    // Each \l, \o or \t switch claims the first unclaimed quoted text starting at or after the
    // switch. Only the first \l's text becomes the place: "x.htm" \l "top" gives "x.htm#top".
    if (sw.Letter != 'l' && sw.Letter != 'o' && sw.Letter != 't') continue;
    auto it = std::find_if(quoted.begin(), quoted.end(),
                           [&](const Quoted& q) { return !q.Claimed && q.Start >= sw.Position; });
    if (it == quoted.end()) continue;
    it->Claimed = true;
    if (sw.Letter == 'l' && place.empty()) place = it->Text;
  }
  auto address = std::find_if(quoted.begin(), quoted.end(), [](const Quoted& q) { return !q.Claimed; });
  std::string target = address == quoted.end() ? std::string() : address->Text;
  if (!place.empty()) target += "#" + place;
  return target;
}

}  // namespace kelvra
