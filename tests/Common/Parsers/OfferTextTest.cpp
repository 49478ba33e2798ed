// The offline halves of the offer download: the encoding of the request's
// id and of the logo address's query, and the reading of the JSON answer.
#include <gtest/gtest.h>

#include <string>

#include "OfferJson.h"
#include "UrlQuery.h"

namespace klp {
namespace {

TEST(EncodeUrlQueryTest, EncodesOnlyTheQuery) {
  struct Case {
    std::string url, expected;
  };
  // The row with a zero byte passes its length, 14, because a string built from the bare literal
  // would end at that byte.
  const Case cases[] = {
      {"", ""},
      {"https://cdn.example/logo.png", "https://cdn.example/logo.png"},
      // before the '?' nothing changes, not even spaces or percent signs
      {"https://cdn.example/a b%20/é.png?x=1", "https://cdn.example/a b%20/\xC3\xA9.png?x=1"},
      {"https://h/l.png?name=a b&ch=\xC3\xA9", "https://h/l.png?name=a+b&ch=%C3%A9"},
      {"https://h/?AZaz09=!~*'()&.,/?_-", "https://h/?AZaz09=!~*'()&.,/?_-"},
      // everything else in the query, '%' included, is encoded
      {"https://h/?a%20b", "https://h/?a%2520b"},
      {"https://h/?q=\"#:;@+$[]<>\\^`{|}", "https://h/?q=%22%23%3A%3B%40%2B%24%5B%5D%3C%3E%5C%5E%60%7B%7C%7D"},
      {"https://h/?\t\r\n\x7F\x80\xFF", "https://h/?%09%0D%0A%7F%80%FF"},
      {std::string("https://h/?a\0b", 14), "https://h/?a%00b"},
      {"?", "?"},
      {"??x y", "??x+y"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeUrlQuery(c.url), c.expected) << c.url;
}

// Unlike the encoder for whole addresses, this one also encodes '&', '=' and '?', so a value
// cannot split the query it is put into, and a space becomes %20 rather than '+'. Text is encoded
// byte by byte: the two UTF-8 bytes of é give %C3%A9.
TEST(EncodeQueryValueTest, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string value, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"1731", "1731"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d#e+f/g?h%", "a%20b%26c%3Dd%23e%2Bf%2Fg%3Fh%25"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7F", 2), "%00%7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeQueryValue(c.value), c.expected) << c.value;
}

// The result tells only whether the text parsed. A missing member, or one of the wrong type, still
// gives true and leaves its field empty.
TEST(ReadOfferJsonTest, TakesStringMembersOfDataAndNothingElse) {
  struct Case {
    const char* what;
    std::string body;
    bool parses;
    std::string title, logo;
  };
  // A repeated "data" replaces the earlier object whole rather than merging with it, so that row
  // ends with logo "l" and no title. One trailing comma is accepted, but not a comma with no value
  // before it. A number too large for a double, such as 1e999, must not fail the parse. In the
  // last row 999 arrays around one object make 1000 levels, which must still be read.
  const Case cases[] = {
      {"both", R"({"data":{"title":"青禾","logo":"https://h/l.png"}})", true, "青禾", "https://h/l.png"},
      {"escaped text", R"({"data":{"title":"\u9752\u79be \"A\"","logo":"x"}})", true, "青禾 \"A\"", "x"},
      {"comments allowed", "// offer\n{\"data\": /* the product */ {\"logo\": \"l\"}}", true, "", "l"},
      // what looks like a comment or an escape inside a text is text
      {"slashes in texts", R"({"data":{"title":"a\\","logo":"https://h/l.png?c=/*x*/"}})", true, "a\\",
       "https://h/l.png?c=/*x*/"},
      {"comment ends at a lone CR", "{\"data\"://x\r{\"title\":\"t\"}}", true, "t", ""},
      {"unterminated comment", "{\"data\":{\"title\":\"t\"} /* cut", false, "", ""},
      {"after the value anything", "{\"data\":{\"logo\":\"l\"}} /* <html> ,]", true, "", "l"},
      {"byte order mark", "\xEF\xBB\xBF{\"data\":{\"title\":\"t\"}}", true, "t", ""},
      {"trailing commas", "{\"data\":{\"title\":\"t\",\"logo\":[1,2,],\n},}", true, "t", ""},
      {"comma without a value before", R"({"data":{,"title":"t"}})", false, "", ""},
      {"comma after a comma", R"({"data":[1,,]})", false, "", ""},
      {"repeated name: the last", R"({"data":{"title":"a","title":"b"},"data":{"logo":"l"}})", true, "", "l"},
      {"bytes as sent", "{\"data\":{\"title\":\"\xFF\xC3\",\"logo\":\"\t\"}}", true, "\xFF\xC3", "\t"},
      {"short \\u escape", R"({"data":{"title":"ab\u12x4"}})", false, "", ""},
      {"control byte between members", "{\"data\":{\"title\":\"t\"\x01}}", false, "", ""},
      {"large and long numbers", R"({"id":1e999,"n":-0.)" + std::string(100, '1') + R"(,"data":{"title":"t"}})",
       true, "t", ""},
      {"other members ignored", R"({"code":0,"msg":"ok","data":{"id":7,"logo":"l","title":"t"}})", true, "t",
       "l"},
      {"no data", R"({"title":"t","logo":"l"})", true, "", ""},
      {"data not an object", R"({"data":["t","l"]})", true, "", ""},
      {"data a string", R"({"data":"t"})", true, "", ""},
      {"members not strings", R"({"data":{"title":5,"logo":{"url":"l"}}})", true, "", ""},
      {"null members", R"({"data":{"title":null,"logo":null}})", true, "", ""},
      {"root an array", R"([{"data":{"title":"t"}}])", true, "", ""},
      {"not JSON", "<html>busy</html>", false, "", ""},
      {"cut short", R"({"data":{"title":"t","lo)", false, "", ""},
      {"empty", "", false, "", ""},
      {"nested too deep", std::string(5000, '['), false, "", ""},
      {"nested 1000 deep", std::string(999, '[') + "{}" + std::string(999, ']'), true, "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a field the reader leaves untouched shows up as "stale". Both
    // fields must be emptied even when parsing fails, including when a title was already read
    // before the text broke off.
    OfferFields fields{"stale", "stale"};
    EXPECT_EQ(ReadOfferJson(c.body, fields), c.parses) << c.what;
    EXPECT_EQ(fields.title, c.title) << c.what;
    EXPECT_EQ(fields.logo, c.logo) << c.what;
  }
}

}  // namespace
}  // namespace klp
