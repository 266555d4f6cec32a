// Fuzzes the terminal's key decoder: the keys decoded from a byte stream are the same however
// the stream is cut into reads. The input's first byte says how many cuts follow (up to 15),
// one byte each giving the length of a read (0: a read of nothing); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/key.h"
#include "platform/terminal_keys.h"

using torvek::fuzz::check;

namespace {

std::vector<torvek::Key> decodeInReads(std::string_view stream,
                                       const std::vector<std::size_t>& reads) {
  torvek::KeyDecoder decoder;
  std::vector<torvek::Key> keys;
  std::size_t at = 0;
  for (std::size_t length : reads) {
    const std::size_t take = std::min(length, stream.size() - at);
    decoder.feed(stream.substr(at, take), keys);
    at += take;
  }
  decoder.feed(stream.substr(at), keys);
  // The time-out after the last byte, as the surface calls it.
  if (decoder.pending()) decoder.flush(keys);
  check(!decoder.pending(), "nothing is pending after the time-out");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cuts = data[0] % 16;
  if (size < 1 + cuts) return 0;
  std::vector<std::size_t> reads;
  for (std::size_t i = 0; i < cuts; ++i) reads.push_back(data[1 + i]);
  const std::string_view stream(reinterpret_cast<const char*>(data + 1 + cuts), size - 1 - cuts);

  const std::vector<torvek::Key> whole = decodeInReads(stream, {});
  check(decodeInReads(stream, reads) == whole, "the cuts of the reads change no key");
  std::vector<std::size_t> bytewise(stream.size(), 1);
  check(decodeInReads(stream, bytewise) == whole, "a byte at a time changes no key");
  for (const torvek::Key& key : whole) {
    check(key.extended() ? key.scan != 0 : key.code != 0, "every key is a character or a scan");
  }
  return 0;
}
