#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Takes a URL or a bare query string apart into a multimap of query parameters (a name with an ordered
// set of values), lets callers edit it, and writes it back with names (and, for the sorted writer,
// values) sorted case-insensitively, so that two equal searches give the same text.
//
// Values are kept exactly as they stand in the query: nothing is decoded on reading or encoded on
// writing. Free texts (a search text, a place name) must go through escapeFreeText() before they are
// added and through unescapeFreeText() after they are read back; see there.
//
// A URL text is valid when it is not empty and holds only the printable ASCII characters that RFC 3986
// allows (letters, digits and - . _ ~ : / ? # [ ] @ ! $ & ' ( ) * + , ; =), each "%" followed by two hex
// digits. A blank, a control character, a non-ASCII byte, one of " < > \ ^ ` { | } or a stray "%"
// makes it invalid: the writers then return no URL, and the string constructor gives an empty helper.
class DVUrlHelper {
 public:
  DVUrlHelper() = default;
  static DVUrlHelper initWithURL(std::string_view url);  // same as initWithUrlString
  static DVUrlHelper initWithUrlString(std::string_view url);
  // A "?" is put in front unless the text already begins with one.
  static DVUrlHelper initWithQueryString(std::string_view query);
  static DVUrlHelper initWithScheme(const std::optional<std::string>& scheme, const std::optional<std::string>& host,
                                    const std::optional<std::string>& path, const std::optional<std::string>& query);

  // Replaces everything: no ignorable names, the URL's parts and the parameters of its query.
  void setURL(std::string_view url);

  const std::optional<std::string>& scheme() const { return scheme_; }
  const std::optional<std::string>& host() const { return host_; }  // without the port
  const std::optional<std::string>& port() const { return port_; }
  const std::optional<std::string>& path() const { return path_; }

  // Reading.
  std::vector<std::string> allParameters() const;  // sorted by byte value; callers must not rely on it
  std::optional<std::vector<std::string>> valuesForParameter(const std::string& name) const;
  // Null when the name is absent or has no values.
  std::optional<std::vector<std::string>> allValuesForParameter(const std::string& name) const;
  // Values in insertion order joined by ","; empty for an absent name.
  std::string valueStringForParameter(const std::string& name) const;

  // Changing.
  void addValue(const std::string& value, const std::string& name);
  void removeValue(const std::string& value, const std::string& name);  // the name stays
  void setValue(const std::string& value, const std::string& name);
  void clearParameter(const std::string& name);
  void clearAllParameters();
  const std::set<std::string>& ignoreableParameters() const { return ignoreable_; }
  void setIgnoreableParameters(std::set<std::string> names) { ignoreable_ = std::move(names); }

  // Writing. Names sorted case-insensitively, each "name=v1,v2" joined by "&", behind "?" (always
  // written, even for no parameters). Null when the text is not a valid URL.
  std::optional<std::string> toSortedURL() const { return toSortedURLIgnoringIgnoreables(false); }
  std::optional<std::string> toSortedURLIgnoringIgnoreables() const { return toSortedURLIgnoringIgnoreables(true); }
  std::optional<std::string> toSortedURLIgnoringIgnoreables(bool ignoring) const;
  // The query part of that URL (without "?"); null when the URL is not valid.
  std::optional<std::string> queryStringIgnoringIgnoreables(bool ignoring) const;
  // As the sorted writer, but leaves out the given names and keeps each parameter's values in insertion order.
  std::optional<std::string> toUrlWithSortedParamtersUnsortedValuesIgnoringParameters(
      const std::optional<std::set<std::string>>& names) const;

  // The escaping rule for free texts in the stored search identity: every byte other than the unreserved
  // characters A-Z a-z 0-9 - . _ ~ is written as "%" and two upper-case hex digits (UTF-8 bytes one by
  // one; a blank is "%20", never "+"). The result never holds "&", "=", ",", a blank or a bare "%", so it
  // survives splitting, sorting and writing, and unescapeFreeText() gives the original text back.
  static std::string escapeFreeText(std::string_view text);
  // Turns every "%" followed by two hex digits back into its byte; anything else is kept as it is.
  static std::string unescapeFreeText(std::string_view text);

  static bool isValidUrlText(std::string_view text);
  // Case-insensitive order (ICU case folding), ties broken by byte order so the result is stable.
  static bool caseInsensitiveLess(const std::string& a, const std::string& b);

 private:
  std::optional<std::string> write(const std::set<std::string>* leaveOut, bool sortValues) const;
  void readQuery(std::string_view query);

  std::optional<std::string> scheme_;
  std::optional<std::string> host_;
  std::optional<std::string> port_;
  std::optional<std::string> path_;
  std::map<std::string, std::vector<std::string>> parameters_;
  std::set<std::string> ignoreable_;
};

}  // namespace kit
