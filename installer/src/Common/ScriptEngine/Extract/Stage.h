// One step of a folder's decoding chain. Stages hand out their output in
// place: Look shows the next bytes without copying them, Skip consumes some.
// A packed stream, a decompressor and a filter are all stages, wired together
// as the folder's coder graph says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klp::extract {

class Stage {
 public:
  virtual ~Stage() = default;

  // On kOk, `*data` and `*size` describe the next bytes; `*size` is 0 once
  // the stream has ended, after the stage checked it ended where the archive
  // says. The view stays valid until the next Skip or Look.
  virtual int Look(const uint8_t** data, size_t* size) = 0;

  // Consumes `count` bytes of the last view (count <= its size).
  virtual void Skip(size_t count) = 0;

  // Whether the stream has ended: a Look that shows nothing.
  int AtEnd(bool* ended) {
    const uint8_t* data;
    size_t size;
    const int status = Look(&data, &size);
    *ended = size == 0;
    return status;
  }
};

}  // namespace klp::extract
