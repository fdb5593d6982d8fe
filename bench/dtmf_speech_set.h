// The talk-off speech set of the DTMF benchmark: espeak-ng reading texts in thirteen languages with many
// voices, speeds and pitches; some recordings at a high level (clipped), some quiet, some with music or noise
// under the speech. Each recording is made once, at 11025 Hz and at 48000 Hz, and kept as raw 16-bit files in
// a cache folder under the build tree (never in the repository); later runs read the cache. Bench programs
// only; header only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace velmora::bench {

// Entries are used by position: SpeechTake::text indexes this list, and MakeTake joins language
// with a take's variant as "language+variant" for espeak-ng -v.
struct SpeechText {
  const char* language;  // espeak-ng voice name
  const char* text;
};

// The vector is built on the first call and kept for the program's life; SpeechTakes makes six
// takes per entry, so the thirteen texts give 78 takes, numbered 00 to 77 in the cache names.
inline const std::vector<SpeechText>& SpeechTexts() {
  static const std::vector<SpeechText> texts = {
      {"en",
       "Good morning. The weather station on the north coast reports light rain, a west wind of twelve knots "
       "and a falling barometer. Ships in the outer harbour should expect a swell of two metres by the "
       "evening. Please repeat the figures slowly: one two three, four five six, seven eight nine, and zero. "
       "The meeting of the radio club moves to Thursday at half past seven, in the library hall beside the "
       "railway station. Bring your logbooks, your questions and, if you can, a friend who has never heard a "
       "teleprinter sing."},
      {"en-us",
       "Hi, this is Maria from the service desk, returning your call about the order from last Tuesday. The "
       "parts shipped this morning and should arrive on Friday before noon. If anything is missing, call me "
       "back at extension four four seven, or press zero for the operator. Our office hours are eight to "
       "six, "
       "Monday through Saturday. Oh, and the invoice number is nine one five, dash, two two eight. Thanks a "
       "lot, and have a wonderful weekend!"},
      {"ru",
       "Доброе утро. Метеостанция на северном побережье сообщает о слабом дожде, западном ветре двенадцать "
       "узлов и падении давления. Судам во внешней гавани следует ожидать волнения до двух метров к вечеру. "
       "Повторите цифры медленно: один два три, четыре пять шесть, семь восемь девять и ноль. Собрание "
       "радиоклуба переносится на четверг, половина восьмого, в зал библиотеки рядом с вокзалом. Приносите "
       "свои журналы, свои вопросы и, если можете, друга, который никогда не слышал, как поёт телетайп."},
      {"de",
       "Guten Abend, meine Damen und Herren. Hier sind die Nachrichten. Der Zug nach Hamburg fährt heute "
       "ausnahmsweise von Gleis sieben ab, mit einer Verspätung von etwa zwanzig Minuten. Auf der Autobahn "
       "zwischen Köln und Frankfurt staut sich der Verkehr auf einer Länge von zwölf Kilometern. Morgen wird "
       "es sonnig und warm, mit Temperaturen bis achtundzwanzig Grad. Bitte vergessen Sie nicht, Ihre Uhren "
       "am Sonntag eine Stunde vorzustellen."},
      {"fr",
       "Bonjour à tous et bienvenue dans notre émission du matin. Aujourd'hui, nous parlons des vieux "
       "téléscripteurs qui reliaient autrefois les journaux du monde entier. Notre invité, un ancien "
       "opérateur de la poste, nous racontera comment il tapait les dépêches à toute vitesse, la nuit, "
       "pendant que la ville dormait. Vous pouvez nous appeler au zéro un, quarante-deux, soixante-sept, "
       "trente-trois. À tout de suite, après la musique."},
      {"es",
       "Buenas tardes. Le informamos que el vuelo número trescientos cuarenta y dos con destino a Barcelona "
       "saldrá con un retraso de cuarenta minutos. Rogamos a los pasajeros que permanezcan atentos a las "
       "pantallas de información. La tienda libre de impuestos, la cafetería y la farmacia están abiertas "
       "hasta las diez de la noche. Gracias por su paciencia y disculpe las molestias."},
      {"it",
       "Ciao a tutti, qui è la radio della valle. Oggi il mercato in piazza resta aperto fino alle sette di "
       "sera, con frutta fresca, formaggi e pane appena sfornato. Domani mattina la strada provinciale sarà "
       "chiusa per lavori tra il chilometro dodici e il chilometro quindici. Ricordate la festa del paese "
       "sabato prossimo: musica, danze e fuochi d'artificio fino a mezzanotte."},
      {"sv",
       "Hej och välkommen till kvällens program. Vi börjar med väderleksrapporten: det blir mulet med "
       "spridda skurar i norr, medan södra Sverige får sol och svaga vindar. Temperaturen ligger mellan tolv "
       "och arton grader. Sedan pratar vi med en radioamatör från Göteborg som har byggt sin egen "
       "fjärrskrivare av gamla delar. Ring gärna in med frågor på nummer noll åtta, fem fem fem, sju tre."},
      {"pl",
       "Dzień dobry państwu. Pociąg pospieszny z Warszawy do Krakowa przyjedzie na tor drugi przy peronie "
       "trzecim z opóźnieniem około piętnastu minut. Przepraszamy za utrudnienia. W wagonie restauracyjnym "
       "serwujemy gorącą zupę, kawę i świeże pieczywo. Prosimy pasażerów o zachowanie ostrożności podczas "
       "wsiadania i wysiadania oraz o pilnowanie swojego bagażu."},
      {"nl",
       "Goedemiddag, u luistert naar de verkeersinformatie. Op de snelweg tussen Amsterdam en Utrecht staat "
       "een file van acht kilometer door een ongeluk bij de afrit. De brug bij Zaandam gaat om drie uur open "
       "voor de scheepvaart. Het weer blijft de komende dagen wisselvallig, met af en toe een bui en een "
       "stevige zuidwestenwind. Rijd voorzichtig en houd voldoende afstand."},
      {"pt",
       "Bom dia, ouvintes. São nove horas e quinze minutos. O trânsito na ponte continua lento nos dois "
       "sentidos, por causa das obras na pista da direita. No porto, os navios de carga aguardam a subida da "
       "maré para entrar no canal. À tarde teremos céu limpo e temperaturas agradáveis, perto dos vinte e "
       "cinco graus. Fique conosco para mais notícias e boa música."},
      {"cmn",
       "大家好，欢迎收听今天的新闻节目。今天上午，北京地区天气晴朗，最高气温二十六度。火车站提醒旅客，"
       "开往上海的列车将推迟半个小时出发。请大家注意安全，带好自己的行李。下午三点，市图书馆将举办一场"
       "关于无线电通信历史的讲座，欢迎感兴趣的朋友参加。谢谢大家，我们明天再见。"},
      {"tr",
       "İyi akşamlar sayın dinleyiciler. Yarın İstanbul ve çevresinde hava parçalı bulutlu olacak, akşam "
       "saatlerinde hafif yağmur bekleniyor. Boğaz köprüsünde bakım çalışması nedeniyle trafik yavaş "
       "ilerliyor. Vapur seferleri normal saatlerinde devam ediyor. Radyo kulübümüzün toplantısı perşembe "
       "günü saat yedide, kütüphane salonunda yapılacak. Hepinizi bekliyoruz."},
  };
  return texts;
}

// How one recording is made from a text.
struct SpeechTake {
  // MakeTake and LoadSpeechSet index SpeechTexts() with this value unchecked, so it must lie in
  // 0..size()-1.
  int text = 0;              // index into SpeechTexts()
  // Appended after a "+", e.g. "de" with "f2" gives the voice "de+f2".
  std::string variant;       // espeak-ng voice variant
  int wordsPerMinute = 160;  // espeak-ng -s
  int pitch = 50;            // espeak-ng -p, 0..99
  // Applied only in MakeTake's final scaling, after any bed has been mixed in.
  enum Level { kNormal, kHigh, kLow } level = kNormal;
  // kNone skips the mixing in MakeTake; every other value picks a generator and a level below the
  // speech there.
  enum Bed { kNone, kMusic, kLoudMusic, kWhiteNoise, kRumble } bed = kNone;
};

// The returned word is part of each cache file name, so changing it renames the files, and the old
// ones are no longer found and get remade.
inline const char* LevelName(SpeechTake::Level level) {
  switch (level) {
    case SpeechTake::kHigh:
      return "high";
    case SpeechTake::kLow:
      return "low";
    default:
      return "normal";
  }
}

// kNone falls to the default and is named "clean"; like LevelName, these words go into cache file
// names.
inline const char* BedName(SpeechTake::Bed bed) {
  switch (bed) {
    case SpeechTake::kMusic:
      return "music";
    case SpeechTake::kLoudMusic:
      return "loud-music";
    case SpeechTake::kWhiteNoise:
      return "noise";
    case SpeechTake::kRumble:
      return "rumble";
    default:
      return "clean";
  }
}

// Six takes of every text, each with its own voice, speed and pitch; the level and the bed under the speech
// rotate so that every text is heard clean, loud, quiet and with music or noise.
inline std::vector<SpeechTake> SpeechTakes() {
  // 28 variants over 78 takes, taken in turn by overall take number, so the list wraps: take 28
  // uses "m1" again, as take 0 does.
  static const char* kVariants[] = {"m1",     "f1",      "m3",   "f2",      "klatt", "f4",     "m7",
                                    "klatt3", "f5",      "m2",   "croak",   "f3",    "klatt4", "m4",
                                    "Alicia", "steph",   "m6",   "klatt2",  "annie", "robert", "belinda",
                                    "m5",     "whisper", "Andy", "grandma", "max",   "linda",  "iven3"};
  constexpr int kVariantCount = sizeof kVariants / sizeof kVariants[0];
  constexpr int kTakesPerText = 6;
  // Indexed by (k + t) % 6, so each text uses all six speeds once, in a rotation shifted by one
  // per text.
  static const int kSpeeds[] = {130, 150, 170, 190, 215, 240};
  // Indexed by (2k + t) % 6; 2k % 6 only takes 0, 2 and 4, so each text gets three pitches twice
  // each: text 0 gets 20, 50, 80, 20, 50, 80, and text 1 gets 35, 65, 95, 35, 65, 95.
  static const int kPitches[] = {20, 35, 50, 65, 80, 95};
  // Indexed by k alone: in every text, takes 1 and 4 are high, take 3 is low and the other three
  // are normal.
  static const SpeechTake::Level kLevels[] = {SpeechTake::kNormal, SpeechTake::kHigh, SpeechTake::kNormal,
                                              SpeechTake::kLow,    SpeechTake::kHigh, SpeechTake::kNormal};
  // Indexed by (k + t) % 6, so each text has two clean takes and one of each bed, and which level
  // meets which bed shifts from text to text. Text 0, take 1 is high with music; text 1, take 1 is
  // high and clean.
  static const SpeechTake::Bed kBeds[] = {SpeechTake::kNone,      SpeechTake::kMusic,
                                          SpeechTake::kNone,      SpeechTake::kWhiteNoise,
                                          SpeechTake::kLoudMusic, SpeechTake::kRumble};
  std::vector<SpeechTake> takes;
  const int texts = static_cast<int>(SpeechTexts().size());
  for (int t = 0; t < texts; ++t) {
    for (int k = 0; k < kTakesPerText; ++k) {
      // n is the take's position in the returned vector; LoadSpeechSet uses the same position as
      // the file number and the mixing seed.
      const int n = t * kTakesPerText + k;
      SpeechTake take;
      take.text = t;
      take.variant = kVariants[n % kVariantCount];
      take.wordsPerMinute = kSpeeds[(k + t) % 6];
      take.pitch = kPitches[(2 * k + t) % 6];
      take.level = kLevels[k];
      take.bed = kBeds[(k + t) % 6];
      takes.push_back(take);
    }
  }
  return takes;
}

// Music to put under speech: a bass line, three-note chords and a melody, every note with eight harmonics
// (falling 6 dB per octave), an attack and a release, the melody with a slight vibrato; random walks through
// a major or minor scale at 90 to 150 beats per minute. Peak about 1.
inline std::vector<double> MakeMusic(size_t samples, double rateHz, uint32_t seed) {
  // The key, the tempo and every note come from this one sequence in call order. An extra rng()
  // call anywhere shifts all later choices.
  std::mt19937 rng(seed);
  std::vector<double> out(samples, 0.0);
  const bool minor = rng() % 2 == 0;
  // Semitones above the tonic; minor lowers the third, sixth and seventh.
  const int scale[7] = {0, 2, minor ? 3 : 4, 5, 7, minor ? 8 : 9, minor ? 10 : 11};
  const int root = 45 + static_cast<int>(rng() % 12);  // MIDI note of the key's tonic (A2..G#3)
  // rng() % 61 gives 0..60, so the tempo is 90..150 beats per minute; at 120 a beat lasts 0.5 s.
  const double beatSeconds = 60.0 / (90.0 + rng() % 61);
  auto noteHz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
  // Degree d lies d / 7 octaves above the root, e.g. d = 9 gives root + 12 + scale[2]. It assumes
  // d ≥ 0, and every caller here passes 0..24.
  auto degree = [&](int d) { return root + 12 * (d / 7) + scale[d % 7]; };
  auto addNote = [&](double startS, double lengthS, double hz, double amplitude, double vibrato) {
    const size_t from = static_cast<size_t>(startS * rateHz);
    // The note rings 0.15 s past its length for the release, and it is cut at the buffer end. A
    // note starting past the end gives from ≥ to, so nothing is added.
    const size_t to = std::min(samples, static_cast<size_t>((startS + lengthS + 0.15) * rateHz));
    double phase = 0.0;
    for (size_t i = from; i < to; ++i) {
      // t counts from the note's start. The attack is a 20 ms ramp, the level decays from 1 toward
      // 0.6 with 0.15 s, and past lengthS the note dies with 50 ms.
      const double t = (i - from) / rateHz;
      const double attack = std::min(1.0, t / 0.02);
      const double decay = 0.6 + 0.4 * std::exp(-t / 0.15);
      const double release = t > lengthS ? std::exp(-(t - lengthS) / 0.05) : 1.0;
      // The phase is accumulated rather than computed as hz·t, so the 5.5 Hz vibrato bends the
      // pitch without phase jumps.
      phase +=
          2 * std::numbers::pi * hz * (1.0 + vibrato * std::sin(2 * std::numbers::pi * 5.5 * t)) / rateHz;
      double v = 0.0;
      for (int h = 1; h <= 8; ++h) {
        // Harmonics at or above Nyquist are left out, so low rates keep fewer. The top melody
        // note, degree 24, is at most MIDI 97, about 2217 Hz; at 11025 Hz (Nyquist 5512.5) it
        // keeps harmonics 1 and 2.
        if (hz * h < rateHz / 2) v += std::sin(h * phase) / h;
      }
      out[i] += amplitude * attack * decay * release * v;
    }
  };
  const double seconds = samples / rateHz;
  int melody = 14 + static_cast<int>(rng() % 7);
  // One pass per four-beat bar. A bar that starts before the end is played and then cut by
  // addNote.
  for (double beat = 0.0; beat * beatSeconds < seconds; beat += 4.0) {
    const double bar = beat * beatSeconds;
    // A chord on scale degree 0..5; the bass below plays its root on each beat for 90% of the
    // beat.
    const int chord = static_cast<int>(rng() % 6);  // I..vi
    for (int b = 0; b < 4; ++b)
      addNote(bar + b * beatSeconds, beatSeconds * 0.9, noteHz(degree(chord)), 0.30, 0);
    // A triad one octave above the bass: degrees chord, chord + 2 and chord + 4, each shifted up
    // by 7.
    for (int voice : {0, 2, 4}) addNote(bar, 4 * beatSeconds, noteHz(degree(7 + chord + voice)), 0.12, 0);
    for (int b = 0; b < 8; ++b) {
      // A random walk of -2..+2 degrees per eighth note, held within degrees 10..24. The rng() in
      // the next line runs for every eighth, so about three in four eighths sound and the draw
      // order never changes.
      melody = std::clamp(melody + static_cast<int>(rng() % 5) - 2, 10, 24);
      if (rng() % 4 != 0)
        addNote(bar + b * beatSeconds / 2, beatSeconds * 0.45, noteHz(degree(melody)), 0.2, 0.004);
    }
  }
  // Starting at 1e-9 keeps the division finite when everything is silent.
  double peak = 1e-9;
  for (double v : out) peak = std::max(peak, std::abs(v));
  for (double& v : out) v /= peak;
  return out;
}

// White noise, or a low rumble (white noise through two one-pole low-passes at about 150 Hz plus a hum of 50
// Hz and its harmonics). Peak about 1.
inline std::vector<double> MakeNoise(size_t samples, double rateHz, uint32_t seed, bool rumble) {
  std::mt19937 rng(seed);
  // Normalisation undoes this sigma for white noise, but for the rumble it sets the filtered noise
  // against the fixed hum amplitudes.
  std::normal_distribution<double> gauss(0.0, 0.25);
  std::vector<double> out(samples);
  // A one-pole low-pass coefficient for 150 Hz: about 0.918 at 11025 Hz and 0.981 at 48000 Hz.
  const double a = std::exp(-2 * std::numbers::pi * 150.0 / rateHz);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < samples; ++i) {
    double v = gauss(rng);
    if (rumble) {
      // The ×8 puts back level lost in the two low-passes; s1 and s2 carry filter state from
      // sample to sample.
      s1 = a * s1 + (1 - a) * v * 8;
      s2 = a * s2 + (1 - a) * s1;
      const double t = i / rateHz;
      v = s2 + 0.3 * std::sin(2 * std::numbers::pi * 50 * t) +
          0.1 * std::sin(2 * std::numbers::pi * 150 * t) + 0.05 * std::sin(2 * std::numbers::pi * 250 * t);
    }
    out[i] = v;
  }
  double peak = 1e-9;
  for (double v : out) peak = std::max(peak, std::abs(v));
  for (double& v : out) v /= peak;
  return out;
}

// Gives 0 for an empty vector; MakeTake treats a zero speech RMS as failure.
inline double Rms(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  return x.empty() ? 0.0 : std::sqrt(sum / x.size());
}

// Reads 16-bit little-endian samples whatever the host's byte order. A missing file gives an empty
// vector, and an odd last byte is dropped.
inline std::vector<int16_t> ReadRawFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// Writes the low byte first, the layout ReadRawFile expects.
inline void WriteRawFile(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  for (int16_t v : samples) {
    const auto u = static_cast<uint16_t>(v);
    out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
  }
}

// The speech of one take at rateHz, mixed with its bed and set to its level. Speech RMS: -20 dBFS (normal),
// -40 dBFS (low), or the peak driven 6 dB past full scale and clipped (high). Music sits 12 dB under the
// speech (6 dB for loud music), noise 20 dB under it, the rumble 10 dB under it. Empty when espeak-ng or sox
// fails.
inline std::vector<int16_t> MakeTake(const SpeechTake& take, int rateHz, const std::filesystem::path& work,
                                     uint32_t seed) {
  const SpeechText& text = SpeechTexts()[take.text];
  // The take.wav, take.raw and take.txt scratch names are fixed, so calls of MakeTake that share
  // one work folder have to run one after another.
  const auto wav = work / "take.wav";
  const auto raw = work / "take.raw";
  const auto txt = work / "take.txt";
  // The text goes through a file with -f, not the command line, because several texts hold
  // apostrophes that would end the single-quoted shell words.
  std::ofstream(txt) << text.text;
  const std::string say = "espeak-ng -v '" + std::string(text.language) + "+" + take.variant + "' -s " +
                          std::to_string(take.wordsPerMinute) + " -p " + std::to_string(take.pitch) +
                          " -w '" + wav.string() + "' -f '" + txt.string() + "' 2>/dev/null";
  // sox resamples the espeak-ng WAV to rateHz as mono signed 16-bit raw; -V1 limits its messages
  // to errors.
  const std::string convert = "sox -V1 '" + wav.string() + "' -t raw -e signed -b 16 -c 1 -r " +
                              std::to_string(rateHz) + " '" + raw.string() + "' 2>/dev/null";
  // The || means sox runs only when espeak-ng returned 0.
  if (std::system(say.c_str()) != 0 || std::system(convert.c_str()) != 0) return {};
  const std::vector<int16_t> spoken = ReadRawFile(raw);
  if (spoken.empty()) return {};
  std::vector<double> speech(spoken.begin(), spoken.end());
  const double speechRms = Rms(speech);
  // All-zero speech would make the division below infinite, so it counts as failure.
  if (speechRms == 0.0) return {};
  // Bed gain and output scale are set against this unit speech RMS, so the output level refers to
  // the speech, not to speech plus bed.
  for (double& v : speech) v /= speechRms;  // RMS 1
  if (take.bed != SpeechTake::kNone) {
    std::vector<double> bed;
    double underDb = 0.0;
    switch (take.bed) {
      case SpeechTake::kMusic:
      case SpeechTake::kLoudMusic:
        bed = MakeMusic(speech.size(), rateHz, seed);
        underDb = take.bed == SpeechTake::kMusic ? 12.0 : 6.0;
        break;
      case SpeechTake::kWhiteNoise:
        bed = MakeNoise(speech.size(), rateHz, seed, false);
        underDb = 20.0;
        break;
      default:
        bed = MakeNoise(speech.size(), rateHz, seed, true);
        underDb = 10.0;
        break;
    }
    // Sets the bed's RMS underDb below the speech: for music, 10^(-12/20) ≈ 0.251 divided by the
    // bed's own RMS.
    const double gain = std::pow(10.0, -underDb / 20.0) / std::max(1e-12, Rms(bed));
    for (size_t i = 0; i < speech.size(); ++i) speech[i] += gain * bed[i];
  }
  double scale = 0.0;
  if (take.level == SpeechTake::kHigh) {
    double peak = 1e-12;
    for (double v : speech) peak = std::max(peak, std::abs(v));
    // The peak lands at 2 × 32767, 6 dB past full scale, so every sample above half the peak is
    // clipped by the clamp below.
    scale = 2.0 * 32767.0 / peak;
  } else {
    // Unit RMS maps to 32768 × 0.1 = 3276.8 (-20 dBFS) for normal and to 327.68 (-40 dBFS) for
    // low.
    scale = 32768.0 * std::pow(10.0, (take.level == SpeechTake::kLow ? -40.0 : -20.0) / 20.0);
  }
  std::vector<int16_t> out(speech.size());
  for (size_t i = 0; i < speech.size(); ++i) {
    // floor(x + 0.5) rounds halves up; the clamp keeps the value in int16 range and does the
    // clipping for high takes.
    out[i] = static_cast<int16_t>(std::clamp(std::floor(speech[i] * scale + 0.5), -32768.0, 32767.0));
  }
  return out;
}

struct SpeechRecording {
  // The cache file name without ".raw", e.g. "00-en-m1-130wpm-p20-normal-clean".
  std::string name;
  std::vector<int16_t> samples;
};

// Every take at rateHz (11025 or 48000), from the cache folder when it is there, otherwise made and stored
// there. Empty when a take cannot be made (espeak-ng or sox missing).
inline std::vector<SpeechRecording> LoadSpeechSet(const std::filesystem::path& cacheDir, int rateHz) {
  // Bump the version whenever the texts, the takes or the mixing change, so stale recordings are not used.
  const std::filesystem::path dir = cacheDir / ("v1-" + std::to_string(rateHz));
  // The throwing overload: a folder that cannot be made raises std::filesystem::filesystem_error.
  std::filesystem::create_directories(dir);
  std::vector<SpeechRecording> set;
  const std::vector<SpeechTake> takes = SpeechTakes();
  for (size_t i = 0; i < takes.size(); ++i) {
    const SpeechTake& take = takes[i];
    char name[160];
    // %02zu gives two digits for every take number, 00..77; snprintf cuts a longer name at 159
    // characters.
    std::snprintf(name, sizeof name, "%02zu-%s-%s-%dwpm-p%d-%s-%s", i, SpeechTexts()[take.text].language,
                  take.variant.c_str(), take.wordsPerMinute, take.pitch, LevelName(take.level),
                  BedName(take.bed));
    const auto file = dir / (std::string(name) + ".raw");
    std::vector<int16_t> samples;
    // A zero-length file counts as missing and the take is made again.
    if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 0) {
      samples = ReadRawFile(file);
    } else {
      // The seed depends on the take's position, not on rateHz, so both rates of one take mix a
      // bed from the same random sequence.
      samples = MakeTake(take, rateHz, dir, 1000 + static_cast<uint32_t>(i));
      // One failure empties the whole set, but takes already written stay in the cache for the
      // next run.
      if (samples.empty()) return {};
      WriteRawFile(file, samples);
    }
    set.push_back({name, std::move(samples)});
  }
  // Scratch files are removed only after a full pass; std::filesystem::remove just returns false
  // for a missing file.
  for (const char* scratch : {"take.wav", "take.raw", "take.txt"}) std::filesystem::remove(dir / scratch);
  return set;
}

}  // namespace velmora::bench
