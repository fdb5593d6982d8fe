// Fuzz target for the WAV reader: any byte string is opened as a stream, checked against both nominal rates
// and, when accepted, read to its end with ReadDecimated exactly as the decoder's loop does. It must never
// crash, read out of bounds or loop for ever.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "receive/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::vector<uint8_t> bytes(data, data + size);
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (stream == nullptr) return 0;
  velmora::WavReader reader;
  if (reader.OpenStream(stream) == velmora::WavReader::kOk) {
    for (int decimator : {1, 4}) (void)velmora::WavFormatProblem(reader.Format(), decimator);
    // The decoder's loop; every pass must consume data, so it ends within the input's length.
    uint64_t outputs = 0;
    while (reader.HasMoreData()) {
      (void)reader.ReadDecimated();
      if (++outputs > size + 1) __builtin_trap();
    }
    (void)reader.ReadSample();  // past the end: 0, no read
  }
  reader.Close();
  std::fclose(stream);
  return 0;
}
