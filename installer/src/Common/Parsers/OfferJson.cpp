#include "OfferJson.h"

#include <json/json.h>

#include <exception>
#include <memory>

namespace klp {
namespace {

std::string StringMember(const Json::Value& object, const char* key) {
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  return member && member->isString() ? member->asString() : std::string();
}

}  // namespace

bool ReadOfferJson(std::string_view body, OfferFields& fields) {
  fields = {};
  Json::Value root;
  try {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // No error text asked for: jsoncpp's line and column count for it reads
    // past the end of a body that ends in "\r".
    if (!reader->parse(body.data(), body.data() + body.size(), &root, nullptr)) return false;
  } catch (const std::exception&) {
    return false;  // jsoncpp throws on nesting deeper than its stack limit
  }
  if (!root.isObject()) return true;
  const Json::Value* data = root.find("data", "data" + 4);
  if (!data || !data->isObject()) return true;
  fields.title = StringMember(*data, "title");
  fields.logo = StringMember(*data, "logo");
  return true;
}

}  // namespace klp
