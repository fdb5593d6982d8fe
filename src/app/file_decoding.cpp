/*
 * Start opens the file, checks its format against the decimator and reports any refusal under
 * "File Error". Advance, called from the timer and from WM_WAVEIN_DATA, reads one decimated block
 * each time one falls due and hands it to the process callback. Finish closes the reader and
 * re-posts the live blocks that waited. RunState's FileDecoding flag carries the state the rest of
 * the engine reads.
 */
#include "app/file_decoding.h"

#include <utility>

#include "core/messages.h"

namespace velmora {

namespace {
constexpr const char* kCaption = "File Error";
}

FileDecoding::FileDecoding(const Settings& settings, RunState& run, ClockPort& clock, MainWindowPort& window,
                           MessageBoxPort& messages, ProcessBlock process)
    : settings_(settings),
      run_(run),
      clock_(clock),
      window_(window),
      messages_(messages),
      process_(std::move(process)) {}

bool FileDecoding::Start(const std::string& path) {
  run_.DrawHold = 0;
  // DrawHold is cleared even when the call refuses, so a refused or repeated start still lets the
  // views repaint.
  if (run_.FileDecoding || run_.ClosingFlag) return false;
  if (reader_.Open(path) != WavReader::kOk) {
    messages_.ShowMessage(kFileOpenError, kCaption);
    return false;
  }
  const char* refusal = nullptr;
  switch (CheckWavFormat(reader_.Format(), DecimatorOf(settings_))) {
    case WavFormatCheck::kAccepted:
      break;
    case WavFormatCheck::kUnsupportedFormat:
      refusal = kUnsupportedFormat;
      break;
    case WavFormatCheck::kNeeds48000:
      refusal = kSwitchTo48000;
      break;
    case WavFormatCheck::kNeeds11025:
      refusal = kSwitchTo11025;
      break;
    case WavFormatCheck::kUnsupportedRate:
      refusal = kUnsupportedRate;
      break;
  }
  if (refusal != nullptr) {
    reader_.Close();
    messages_.ShowMessage(refusal, kCaption);
    return false;
  }
  run_.FileDecoding = true;
  dueMs_ = clock_.TickMs() + kBlockPeriodMs;
  return true;
}

void FileDecoding::Advance() {
  if (!run_.FileDecoding || clock_.TickMs() < dueMs_) return;
  dueMs_ += kBlockPeriodMs;  // not reset when behind: the blocks follow each other until the clock catches up
  for (int16_t& sample : block_) sample = reader_.ReadDecimated();
  process_(block_.data());
  if (run_.ClosingFlag || !reader_.HasMoreData()) {
    Finish();
    return;
  }
  // Catch-up without a tick: say dueMs_ was 200 and the clock reads 350. The block processed here
  // moves dueMs_ to 300, which is still past, so a message is posted and the next block follows
  // before the next tick.
  if (clock_.TickMs() >= dueMs_) window_.PostMessage(WM_WAVEIN_DATA);
}

void FileDecoding::Finish() {
  run_.FileDecoding = false;
  reader_.Close();
  // The live blocks that waited meanwhile are taken up again.
  for (int n = run_.BlocksWaiting.load(); n > 0; --n) window_.PostMessage(WM_WAVEIN_DATA);
  run_.DrawHold = 0;
}

}  // namespace velmora
