#include "receive/wav_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
void PutChunk(Bytes& b, const char* id, const Bytes& body) {
  b.insert(b.end(), id, id + 4);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
}

Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits) {
  Bytes f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

// An extensible "fmt " body: 32-bit containers with 24 valid bits, the given sub-format code, and the GUID
// tail every standard code shares unless `standardTail` is false.
Bytes ExtensibleFmtBody(uint16_t channels, uint16_t subFormat, bool standardTail = true) {
  Bytes f = FmtBody(kWaveFormatExtensible, channels, 11025, static_cast<uint16_t>(4 * channels), 32);
  Put16(f, 22);
  Put16(f, 24);
  Put32(f, 4);
  Put16(f, subFormat);
  const Bytes tail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail.begin(), tail.end());
  if (!standardTail) f.back() ^= 0xFF;
  return f;
}

Bytes Riff(const Bytes& chunks) {
  Bytes b{'R', 'I', 'F', 'F'};
  Put32(b, static_cast<uint32_t>(chunks.size() + 4));
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

Bytes Wav(const Bytes& fmt, const Bytes& data) {
  Bytes chunks;
  PutChunk(chunks, "fmt ", fmt);
  PutChunk(chunks, "data", data);
  return Riff(chunks);
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes d;
  for (int16_t s : samples) Put16(d, static_cast<uint16_t>(s));
  return d;
}

// Reads the bytes through a memory stream, as the fuzz target and standard input do (no file name, no
// seeking).
class ReaderFixture : public ::testing::Test {
 protected:
  int Open(const Bytes& bytes) {
    data_ = bytes;
    stream_ = fmemopen(data_.data(), data_.size(), "rb");
    return reader_.OpenStream(stream_);
  }
  void TearDown() override {
    reader_.Close();
    if (stream_ != nullptr) std::fclose(stream_);
  }

  Bytes data_;
  std::FILE* stream_ = nullptr;
  WavReader reader_;
};

TEST_F(ReaderFixture, MalformedHeadersGiveTheirOpenCodes) {
  Bytes dataBeforeFmt;
  PutChunk(dataBeforeFmt, "data", Pcm16({1, 2}));
  PutChunk(dataBeforeFmt, "fmt ", FmtBody(1, 1, 11025, 2, 16));
  Bytes fmtOnly;
  PutChunk(fmtOnly, "fmt ", FmtBody(1, 1, 11025, 2, 16));
  Bytes truncatedFmt{'f', 'm', 't', ' '};
  Put32(truncatedFmt, 16);
  truncatedFmt.resize(truncatedFmt.size() + 6);
  Bytes shortFmt;
  PutChunk(shortFmt, "fmt ", Bytes(8, 1));
  PutChunk(shortFmt, "data", Pcm16({1}));
  Bytes wrongForm = Wav(FmtBody(1, 1, 11025, 2, 16), Pcm16({1}));
  std::memcpy(&wrongForm[8], "AVI ", 4);
  Bytes noFmt;
  PutChunk(noFmt, "LIST", Bytes(5, 'x'));

  struct Case {
    const char* what;
    Bytes bytes;
    int code;
  };
  const Case cases[] = {
      {"not RIFF", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
       WavReader::kNoRiff},
      {"empty", Bytes{}, WavReader::kNoRiff},
      {"wrong form type", wrongForm, WavReader::kNoRiff},
      {"no fmt", Riff(noFmt), WavReader::kNoFmt},
      {"fmt cut short by the end of the file", Riff(truncatedFmt), WavReader::kFmtRead},
      {"fmt shorter than a PCM record", Riff(shortFmt), WavReader::kFmtRead},
      {"data before fmt", Riff(dataBeforeFmt), WavReader::kNoData},
      {"no data", Riff(fmtOnly), WavReader::kNoData},
  };
  for (const Case& c : cases) {
    if (stream_ != nullptr) std::fclose(stream_);
    // fmemopen refuses a zero-length buffer on some C libraries; an empty file reads the same as one NUL
    // byte.
    EXPECT_EQ(Open(c.bytes.empty() ? Bytes{0} : c.bytes), c.code) << c.what;
    EXPECT_FALSE(reader_.IsOpen()) << c.what;
    EXPECT_EQ(reader_.ReadSample(), 0) << c.what;
  }
}

TEST(WavReaderTest, OpensFilesByNameAndRefusesMissingFilesAndDirectories) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "/velmora_reader_by_name.wav";
  const Bytes bytes = Wav(FmtBody(1, 1, 11025, 2, 16), Pcm16({1234, -5}));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  WavReader reader;
  EXPECT_EQ(reader.Open(dir), WavReader::kOpenFailed);
  EXPECT_EQ(reader.Open(dir + "/no such file.wav"), WavReader::kOpenFailed);
  ASSERT_EQ(reader.Open(path), WavReader::kOk);
  EXPECT_EQ(reader.ReadSample(), 1234);
  EXPECT_EQ(reader.ReadSample(), -5);
  EXPECT_FALSE(reader.HasMoreData());
  std::remove(path.c_str());
}

TEST_F(ReaderFixture, EightBitSamplesAreCentredAndScaled) {
  ASSERT_EQ(Open(Wav(FmtBody(1, 1, 11025, 1, 8), Bytes{128, 0, 255})), WavReader::kOk);
  EXPECT_EQ(reader_.ReadSample(), 0);
  EXPECT_EQ(reader_.ReadSample(), -32640);
  EXPECT_EQ(reader_.ReadSample(), 32385);
  EXPECT_EQ(reader_.ReadSample(), 0);
}

TEST_F(ReaderFixture, WideSamplesKeepTheirTwoMostSignificantBytes) {
  struct Case {
    uint16_t bits;
    Bytes frame;  // one mono sample, little-endian
    int16_t expected;
  };
  const Case cases[] = {
      {24, {0x56, 0x34, 0x12}, 0x1234},
      {24, {0xFF, 0xFF, 0xFF}, -1},
      {24, {0x00, 0x00, 0x80}, -32768},
      {32, {0x78, 0x56, 0x34, 0x12}, 0x1234},
      {32, {0x00, 0x00, 0xCD, 0xAB}, static_cast<int16_t>(0xABCD)},
  };
  for (const Case& c : cases) {
    if (stream_ != nullptr) std::fclose(stream_);
    const auto align = static_cast<uint16_t>(c.frame.size());
    ASSERT_EQ(Open(Wav(FmtBody(1, 1, 11025, align, c.bits), c.frame)), WavReader::kOk);
    EXPECT_EQ(reader_.ReadSample(), c.expected) << c.bits << " bits";
  }
}

TEST_F(ReaderFixture, StereoGivesTheFirstChannel) {
  ASSERT_EQ(Open(Wav(FmtBody(1, 2, 11025, 4, 16), Pcm16({100, -100, 200, -200}))), WavReader::kOk);
  EXPECT_EQ(reader_.ReadSample(), 100);
  EXPECT_EQ(reader_.ReadSample(), 200);
  EXPECT_FALSE(reader_.HasMoreData());
}

TEST_F(ReaderFixture, ThousandSamplesMakeOneBlockPaddedWithZeros) {
  std::vector<int16_t> samples(1000);
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<int16_t>(i + 1);
  ASSERT_EQ(Open(Wav(FmtBody(1, 1, 11025, 2, 16), Pcm16(samples))), WavReader::kOk);
  int blocks = 0;
  std::vector<int16_t> block(2048);
  while (reader_.HasMoreData()) {
    for (int16_t& s : block) s = reader_.ReadDecimated();
    ++blocks;
  }
  EXPECT_EQ(blocks, 1);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), block.begin()));
  EXPECT_TRUE(std::all_of(block.begin() + 1000, block.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(ReaderFixture, LongFmtChunkIsSkippedWithoutOverrun) {
  Bytes fmt = FmtBody(1, 1, 11025, 2, 16);
  Put16(fmt, 22);
  for (int i = 0; i < 22; ++i) fmt.push_back(0xEE);  // an extension the record has no room for
  ASSERT_EQ(Open(Wav(fmt, Pcm16({4321}))), WavReader::kOk);
  EXPECT_EQ(reader_.Format().BitsPerSample, 16);
  EXPECT_EQ(reader_.Format().ExtraSize, 22);
  EXPECT_EQ(reader_.ReadSample(), 4321);
}

TEST_F(ReaderFixture, OddSizedChunksArePaddedAndSkipped) {
  Bytes chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 1, 11025, 2, 16));
  PutChunk(chunks, "LIST", Bytes(3, 'z'));  // odd: one pad byte follows
  PutChunk(chunks, "data", Pcm16({-777}));
  ASSERT_EQ(Open(Riff(chunks)), WavReader::kOk);
  EXPECT_EQ(reader_.ReadSample(), -777);
}

TEST_F(ReaderFixture, DataSizePastTheEndOfTheFileEndsAtTheRealEnd) {
  Bytes bytes = Wav(FmtBody(1, 1, 11025, 2, 16), Pcm16({7, 8, 9}));
  bytes[bytes.size() - 6 - 4] = 0xFF;  // the data size's low byte: far more than the file holds
  bytes[bytes.size() - 6 - 3] = 0xFF;
  ASSERT_EQ(Open(bytes), WavReader::kOk);
  std::vector<int16_t> read;
  for (int guard = 0; reader_.HasMoreData() && guard < 100; ++guard) read.push_back(reader_.ReadSample());
  EXPECT_EQ(read, (std::vector<int16_t>{7, 8, 9, 0}));  // the failed read of the fourth ends the data
  EXPECT_FALSE(reader_.HasMoreData());
}

TEST_F(ReaderFixture, FramesTheReaderCannotWalkEndTheDataAtOnce) {
  for (uint16_t align : {0, 17, 40}) {
    if (stream_ != nullptr) std::fclose(stream_);
    ASSERT_EQ(Open(Wav(FmtBody(1, 1, 11025, align, 16), Bytes(80, 1))), WavReader::kOk);
    EXPECT_FALSE(reader_.HasMoreData()) << align;
    EXPECT_EQ(reader_.ReadSample(), 0) << align;
  }
}

TEST_F(ReaderFixture, DecimationFactorFollowsTheFileRate) {
  struct Case {
    uint32_t rate;
    int inputsPerOutput;
  };
  const Case cases[] = {{8000, 1},  {11025, 1}, {16536, 1}, {16537, 2}, {22050, 2},
                        {33074, 2}, {33075, 4}, {44100, 4}, {48000, 4}};
  for (const Case& c : cases) {
    if (stream_ != nullptr) std::fclose(stream_);
    ASSERT_EQ(Open(Wav(FmtBody(1, 1, c.rate, 2, 16), Pcm16(std::vector<int16_t>(64, 1000)))), WavReader::kOk);
    reader_.ReadDecimated();
    EXPECT_EQ(reader_.Remaining(), 128u - 2u * c.inputsPerOutput) << c.rate;
  }
}

TEST_F(ReaderFixture, DecimatedConstantSettlesAtItsLevel) {
  // A steady level passes the low-pass stages once their history is full: both stages are really fed.
  for (uint32_t rate : {22050u, 44100u}) {
    if (stream_ != nullptr) std::fclose(stream_);
    ASSERT_EQ(Open(Wav(FmtBody(1, 1, rate, 2, 16), Pcm16(std::vector<int16_t>(4000, 10000)))),
              WavReader::kOk);
    int16_t last = 0;
    for (int i = 0; i < 500; ++i) last = reader_.ReadDecimated();
    EXPECT_NEAR(last, 10000, 500) << rate;  // the stages' DC gain is a little below one
  }
}

TEST_F(ReaderFixture, ExtensibleFormatsGiveTheirSubFormat) {
  struct Case {
    const char* what;
    Bytes fmt;
    uint16_t encoding;
  };
  Bytes cutShort = ExtensibleFmtBody(1, 1);
  cutShort.resize(18 + 6);  // the extension ends before the GUID
  const Case cases[] = {
      {"PCM", ExtensibleFmtBody(1, kWaveFormatPcm), kWaveFormatPcm},
      {"float", ExtensibleFmtBody(1, 3), 3},
      {"a GUID of another family", ExtensibleFmtBody(1, kWaveFormatPcm, false), 0},
      {"no room for the GUID", cutShort, 0},
  };
  for (const Case& c : cases) {
    if (stream_ != nullptr) std::fclose(stream_);
    ASSERT_EQ(Open(Wav(c.fmt, Bytes(4, 0))), WavReader::kOk) << c.what;
    EXPECT_EQ(WavEncoding(reader_.Format()), c.encoding) << c.what;
    EXPECT_EQ(CheckWavFormat(reader_.Format(), 1) == WavFormatCheck::kAccepted, c.encoding == kWaveFormatPcm)
        << c.what;
  }
  // The samples of extensible PCM read as those of plain PCM: the first channel's two top bytes.
  if (stream_ != nullptr) std::fclose(stream_);
  ASSERT_EQ(Open(Wav(ExtensibleFmtBody(2, kWaveFormatPcm), Bytes{0, 0x56, 0x34, 0x12, 0, 0, 0xFF, 0x7F})),
            WavReader::kOk);
  EXPECT_EQ(reader_.ReadSample(), 0x1234);
  EXPECT_FALSE(reader_.HasMoreData());
}

TEST_F(ReaderFixture, DataEndingBeforeItsStatedSizeIsReported) {
  struct Case {
    const char* what;
    uint32_t statedBytes;  // of 6 bytes present
    bool cutShort;
  };
  const Case cases[] = {
      {"exact", 6, false},
      {"one frame more", 8, true},
      {"one byte more", 7, true},
      {"streamed (unknown size)", 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    if (stream_ != nullptr) std::fclose(stream_);
    Bytes bytes = Wav(FmtBody(1, 1, 11025, 2, 16), Pcm16({1, 2, 3}));
    const size_t sizeAt = bytes.size() - 6 - 4;
    for (int i = 0; i < 4; ++i) bytes[sizeAt + i] = static_cast<uint8_t>(c.statedBytes >> (8 * i));
    ASSERT_EQ(Open(bytes), WavReader::kOk) << c.what;
    std::vector<int16_t> read;
    for (int guard = 0; reader_.HasMoreData() && guard < 10; ++guard) read.push_back(reader_.ReadSample());
    EXPECT_EQ(std::vector<int16_t>(read.begin(), read.begin() + 3), (std::vector<int16_t>{1, 2, 3}))
        << c.what;
    EXPECT_EQ(reader_.DataCutShort(), c.cutShort) << c.what;
    EXPECT_EQ(reader_.DataBytesRead(), 6u) << c.what;
    EXPECT_EQ(reader_.ErrorNumber(), 0) << c.what;
  }
}

// A stream that serves `header`, then zeros, then `tail`, `totalBytes` in all; optionally failing with EIO
// once `failAt` bytes have been served. Nothing is held in memory, so it can be longer than 4 GiB.
class SyntheticStream {
 public:
  SyntheticStream(Bytes header, Bytes tail, uint64_t totalBytes, uint64_t failAt = UINT64_MAX)
      : header_(std::move(header)), tail_(std::move(tail)), total_(totalBytes), failAt_(failAt) {}

  std::FILE* Open() {
    const cookie_io_functions_t functions{&SyntheticStream::Read, nullptr, nullptr, nullptr};
    return fopencookie(this, "rb", functions);
  }

 private:
  static ssize_t Read(void* cookie, char* buffer, size_t size) {
    auto& s = *static_cast<SyntheticStream*>(cookie);
    if (s.position_ >= s.failAt_) {
      errno = EIO;
      return -1;
    }
    const uint64_t begin = s.position_;
    const uint64_t end = std::min({s.total_, s.failAt_, begin + size});
    std::memset(buffer, 0, static_cast<size_t>(end - begin));
    CopyOverlap(s.header_, 0, begin, end, buffer);
    CopyOverlap(s.tail_, s.total_ - s.tail_.size(), begin, end, buffer);
    s.position_ = end;
    return static_cast<ssize_t>(end - begin);
  }

  // Copies the part of `bytes` (placed at stream position `at`) that falls into [begin, end).
  static void CopyOverlap(const Bytes& bytes, uint64_t at, uint64_t begin, uint64_t end, char* buffer) {
    for (uint64_t i = std::max(at, begin); i < std::min(at + bytes.size(), end); ++i) {
      buffer[i - begin] = static_cast<char>(bytes[i - at]);
    }
  }

  Bytes header_;
  Bytes tail_;
  uint64_t total_;
  uint64_t failAt_;
  uint64_t position_ = 0;
};

// Frames of 16 bytes (eight 16-bit channels) keep the count of reads over 4 GiB small.
constexpr uint16_t kWideFrame = 16;
constexpr uint64_t kFourGiB = uint64_t{1} << 32;

Bytes HeaderWithDataSize(uint32_t dataBytes) {
  Bytes header = Wav(FmtBody(1, 8, 11025, kWideFrame, 16), {});
  for (int i = 0; i < 4; ++i) header[header.size() - 4 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
  return header;
}

// Reads every frame; returns the count and the last frame's first sample.
std::pair<uint64_t, int16_t> ReadAllFrames(WavReader& reader) {
  uint64_t frames = 0;
  int16_t last = 0;
  while (reader.HasMoreData()) {
    const int16_t sample = reader.ReadSample();
    if (reader.Remaining() == 0) break;  // the read that found the end (no data size here ends exactly)
    last = sample;
    ++frames;
  }
  return {frames, last};
}

TEST(WavReaderLong, AStreamOfUnknownSizeIsReadPastFourGiB) {
  const Bytes header = HeaderWithDataSize(0xFFFFFFFF);
  const uint64_t dataBytes = kFourGiB + 4 * kWideFrame;
  Bytes marker(kWideFrame, 0);
  marker[0] = 0xD2;  // 1234 in the last frame's first channel
  marker[1] = 0x04;
  SyntheticStream source(header, marker, header.size() + dataBytes);
  std::FILE* stream = source.Open();
  ASSERT_NE(stream, nullptr);
  WavReader reader;
  ASSERT_EQ(reader.OpenStream(stream), WavReader::kOk);
  EXPECT_TRUE(reader.ReadsToTheEnd());
  const auto [frames, last] = ReadAllFrames(reader);
  EXPECT_EQ(frames, dataBytes / kWideFrame);
  EXPECT_EQ(last, 1234);
  EXPECT_FALSE(reader.DataCutShort());
  reader.Close();
  std::fclose(stream);
}

TEST(WavReaderTest, AFileOfMoreThanFourGiBIsReadToItsEndWhateverItsSizeSays) {
  // Sparse files: 4 GiB of data take no room on the disk. A size field holding the length modulo 2^32, as
  // writers that do not check for overflow leave it, is no limit in a file that long; it is in a short one.
  // (Reading to the end itself is the stream test's part: reading 4 GiB of holes is slow on some file
  // systems.)
  const std::string path = ::testing::TempDir() + "/velmora_reader_long.wav";
  for (const uint64_t dataBytes : {kFourGiB + 8 * kWideFrame, uint64_t{8 * kWideFrame}}) {
    const Bytes header = HeaderWithDataSize(static_cast<uint32_t>(dataBytes));
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const bool written = write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                         ftruncate(fd, static_cast<off_t>(header.size() + dataBytes)) == 0;
    close(fd);
    ASSERT_TRUE(written);
    WavReader reader;
    ASSERT_EQ(reader.Open(path), WavReader::kOk);
    const bool isLong = dataBytes > kFourGiB;
    EXPECT_EQ(reader.ReadsToTheEnd(), isLong) << dataBytes;
    EXPECT_EQ(reader.Remaining(), isLong ? UINT64_MAX : dataBytes) << dataBytes;
  }
  std::remove(path.c_str());
}

TEST(WavReaderTest, AReadErrorEndsTheDataAndIsKept) {
  const Bytes header = HeaderWithDataSize(100 * kWideFrame);
  SyntheticStream source(header, {}, header.size() + 100 * kWideFrame, header.size() + 10 * kWideFrame);
  std::FILE* stream = source.Open();
  ASSERT_NE(stream, nullptr);
  WavReader reader;
  ASSERT_EQ(reader.OpenStream(stream), WavReader::kOk);
  const auto [frames, last] = ReadAllFrames(reader);
  EXPECT_EQ(frames, 10u);
  EXPECT_EQ(reader.ErrorNumber(), EIO);
  EXPECT_EQ(reader.DataBytesRead(), 10u * kWideFrame);
  reader.Close();
  std::fclose(stream);
}

TEST(WavFormatProblemTest, RatesAndFormatsAgainstTheNominalRate) {
  struct Case {
    uint16_t tag;
    uint32_t rate;
    uint16_t align;
    uint16_t bits;
    int decimator;
    std::string message;
  };
  const Case cases[] = {
      {1, 11025, 2, 16, 1, ""},
      {1, 22050, 2, 16, 1, ""},
      {1, 44100, 4, 16, 1, ""},
      {1, 48000, 2, 16, 4, ""},
      {1, 11025, 1, 8, 1, ""},
      {1, 48000, 2, 16, 1, kSwitchTo48000},
      {1, 11025, 2, 16, 4, kSwitchTo11025},
      {1, 44100, 2, 16, 4, kSwitchTo11025},
      {1, 8000, 2, 16, 1, kUnsupportedRate},
      {1, 8000, 2, 16, 4, kUnsupportedRate},
      {1, 96000, 2, 16, 4, kUnsupportedRate},
      {2, 11025, 2, 4, 1, kUnsupportedFormat},        // compressed
      {0xFFFE, 11025, 2, 16, 1, kUnsupportedFormat},  // extensible without a PCM sub-format
      {1, 11025, 0, 16, 1, kUnsupportedFormat},       // a frame of no bytes never ends the data
      {1, 11025, 17, 16, 1, kUnsupportedFormat},      // larger than any frame the reader holds
      {1, 11025, 1, 16, 1, kUnsupportedFormat},       // too small for its sample
      {1, 11025, 2, 24, 1, kUnsupportedFormat},
  };
  for (const Case& c : cases) {
    WavFormat format;
    format.FormatTag = c.tag;
    format.Channels = 1;
    format.SamplesPerSec = c.rate;
    format.BlockAlign = c.align;
    format.BitsPerSample = c.bits;
    EXPECT_EQ(WavFormatProblem(format, c.decimator), c.message)
        << "tag " << c.tag << " rate " << c.rate << " align " << c.align << " decimator " << c.decimator;
  }
}

}  // namespace
}  // namespace velmora
