// Owners for libcurl's easy handles and header lists.
#pragma once

#include <curl/curl.h>

#include <string>

#include "UniqueResource.h"

namespace klp {

using CurlEasy = UniqueResource<CURL*, NullHandleTraits<CURL*, curl_easy_cleanup>>;

class CurlHeaderList {
 public:
  // False when libcurl could not take the line; the list keeps what it had.
  bool Append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_.get(), line.c_str());
    if (!grown) return false;
    list_.release();  // the same list, grown: owned once more below
    list_.reset(grown);
    return true;
  }
  curl_slist* get() const { return list_.get(); }

 private:
  UniqueResource<curl_slist*, NullHandleTraits<curl_slist*, curl_slist_free_all>> list_;
};

}  // namespace klp
