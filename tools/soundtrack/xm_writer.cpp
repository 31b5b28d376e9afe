/*
 * Checks a module against the format's limits, then appends its bytes front to back: file header,
 * patterns, instruments. WriteXm clears the output, lets Validate stop a bad module before the
 * first byte, and hands one ByteSink to WritePattern and WriteInstrument. The sink appends to the
 * caller's vector, so the order of the calls is the file layout. A pattern's packed size is known
 * too late for that, so it is written as zero and patched afterwards.
 */
#include "xm_writer.h"


namespace soundtrack {
namespace {

class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t> &out) : out_(out) {}
  void U8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  // 0x0A0B0C0D goes out as 0D 0C 0B 0A, whatever the machine's own byte order.
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // A fixed-width text field, padded with `pad`, cut if too long.
  void Text(const std::string &s, std::size_t width, char pad = ' ') {
    for (std::size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<unsigned char>(s[i]) : pad);
  }
  void Zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  std::size_t Size() const { return out_.size(); }
  // Overwrites two bytes already written, so at + 1 must be below Size().
  void PatchU16(std::size_t at, unsigned v) {
    out_[at] = v & 0xFF;
    out_[at + 1] = (v >> 8) & 0xFF;
  }

 private:
  std::vector<std::uint8_t> &out_;
};

constexpr std::size_t kHeaderSize = 276;
constexpr std::size_t kInstrumentHeaderSize = 263;
constexpr std::size_t kSampleHeaderSize = 40;
constexpr std::size_t kMaxEnvelopePoints = 12;

bool Fail(std::string &error, const char *why) {
  error = why;
  return false;
}

bool Validate(const XmModule &m, std::string &error) {
  if (m.channels < 2 || m.channels > 32) return Fail(error, "channel count must be 2..32");
  if (m.orders.empty() || m.orders.size() > 256) return Fail(error, "order count must be 1..256");
  if (m.patterns.empty() || m.patterns.size() > 256) return Fail(error, "pattern count must be 1..256");
  if (m.instruments.size() > 128) return Fail(error, "at most 128 instruments");
  if (m.speed < 1 || m.speed > 31) return Fail(error, "speed must be 1..31");
  if (m.tempo < 32 || m.tempo > 255) return Fail(error, "tempo must be 32..255");
  for (std::uint8_t o : m.orders)
    if (o >= m.patterns.size()) return Fail(error, "order names a missing pattern");
  for (const XmPattern &p : m.patterns) {
    if (p.rows < 1 || p.rows > 256) return Fail(error, "pattern rows must be 1..256");
    // WritePattern emits cells without row or channel marks, so a wrong count would shift the
    // cells that follow.
    if (p.cells.size() != static_cast<std::size_t>(p.rows) * m.channels)
      return Fail(error, "pattern cell count does not match rows x channels");
    for (const XmCell &c : p.cells) {
      if (c.note > kNoteOff) return Fail(error, "note out of range");
      if (c.instrument > m.instruments.size()) return Fail(error, "cell names a missing instrument");
      if (c.effect > 35) return Fail(error, "effect number out of range");
    }
  }
  for (const XmInstrument &ins : m.instruments) {
    if (ins.volumeEnvelope.size() > kMaxEnvelopePoints) return Fail(error, "more than 12 envelope points");
    // A sustain of -1 passes even with an empty envelope, while 0 then fails because there is no
    // point to hold.
    if (ins.sustainPoint >= static_cast<int>(ins.volumeEnvelope.size()))
      return Fail(error, "sustain point outside the envelope");
    if (ins.volume > 64) return Fail(error, "instrument volume above 64");
    // Twice this count is 0x7FFFFFFE, so the byte lengths fit their 32-bit fields.
    if (ins.pcm.size() > 0x3FFFFFFF) return Fail(error, "sample too long");
    // Comparing with a difference, not a sum of start and length, keeps huge values from wrapping
    // round. The start is checked first, so the difference cannot go below zero.
    if (ins.loopLength > 0 &&
        (ins.loopStart >= ins.pcm.size() || ins.loopLength > ins.pcm.size() - ins.loopStart))
      return Fail(error, "loop outside the sample");
    for (std::size_t i = 1; i < ins.volumeEnvelope.size(); ++i)
      if (ins.volumeEnvelope[i].tick <= ins.volumeEnvelope[i - 1].tick)
        return Fail(error, "envelope ticks must rise");
  }
  return true;
}

void WritePattern(ByteSink &s, const XmPattern &p) {
  s.U32(9);
  s.U8(0);  // packing type
  s.U16(p.rows);
  const std::size_t sizeAt = s.Size();
  // Placeholder for the packed size. The largest pattern, 256 rows of 32 channels at 6 bytes a
  // cell, takes 49152 bytes and so fits 16 bits.
  s.U16(0);
  const std::size_t start = s.Size();
  for (const XmCell &c : p.cells) {
    // Packed form: a flag byte, then only the fields that are set. An empty
    // cell is the single byte 0x80.
    unsigned flags = 0x80;
    if (c.note) flags |= 1;
    if (c.instrument) flags |= 2;
    if (c.volume) flags |= 4;
    if (c.effect) flags |= 8;
    if (c.param) flags |= 16;
    // Note 49 with instrument 1 and nothing else is packed as 0x83, 49, 1. The fields follow in
    // the order of their flag bits, lowest first.
    s.U8(flags);
    if (c.note) s.U8(c.note);
    if (c.instrument) s.U8(c.instrument);
    if (c.volume) s.U8(c.volume);
    if (c.effect) s.U8(c.effect);
    if (c.param) s.U8(c.param);
  }
  s.PatchU16(sizeAt, static_cast<unsigned>(s.Size() - start));
}

void WriteInstrument(ByteSink &s, const XmInstrument &ins) {
  const bool hasSample = !ins.pcm.empty();
  const std::size_t headerStart = s.Size();
  // Without a sample the header ends after the sample count: 4 + 22 + 1 + 2 = 29 bytes.
  s.U32(hasSample ? kInstrumentHeaderSize : 29);
  s.Text(ins.name, 22, '\0');
  s.U8(0);
  s.U16(hasSample ? 1 : 0);
  if (!hasSample) return;
  s.U32(kSampleHeaderSize);
  s.Zeros(96);  // every key plays sample 0
  // Twelve slots of four bytes are written even when fewer are used, which keeps the fields behind
  // them at fixed offsets.
  for (std::size_t i = 0; i < kMaxEnvelopePoints; ++i) {
    const bool used = i < ins.volumeEnvelope.size();
    s.U16(used ? ins.volumeEnvelope[i].tick : 0);
    s.U16(used ? ins.volumeEnvelope[i].value : 0);
  }
  s.Zeros(48);  // panning envelope
  s.U8(static_cast<unsigned>(ins.volumeEnvelope.size()));
  s.U8(0);
  s.U8(ins.sustainPoint >= 0 ? ins.sustainPoint : 0);
  s.U8(0);
  s.U8(0);  // volume sustain, loop start, loop end
  s.Zeros(3);  // panning sustain, loop start, loop end
  unsigned volumeType = 0;
  if (!ins.volumeEnvelope.empty()) volumeType |= 1;
  if (ins.sustainPoint >= 0) volumeType |= 2;
  s.U8(volumeType);
  s.U8(0);
  s.U8(0);  // vibrato type: sine
  s.U8(ins.vibratoSweep);
  s.U8(ins.vibratoDepth);
  s.U8(ins.vibratoRate);
  s.U16(ins.fadeout);
  // 241 bytes are out by now, so 22 zeros complete the 263 announced at the start.
  s.Zeros(kInstrumentHeaderSize - (s.Size() - headerStart));

  // Sample header: lengths in bytes, so twice the frame counts for 16-bit.
  s.U32(static_cast<std::uint32_t>(ins.pcm.size() * 2));
  s.U32(ins.loopLength ? ins.loopStart * 2 : 0);
  s.U32(ins.loopLength * 2);
  s.U8(ins.volume);
  s.U8(static_cast<std::uint8_t>(ins.finetune));
  s.U8((ins.loopLength ? 1 : 0) | 0x10);  // forward loop, 16-bit
  s.U8(ins.panning);
  s.U8(static_cast<std::uint8_t>(ins.relativeNote));
  s.U8(0);
  s.Text(ins.name, 22, '\0');

  // The first delta is taken from zero, so it equals the first sample. A step from 32767 to -32768
  // is stored as 1.
  std::int16_t previous = 0;
  for (std::int16_t v : ins.pcm) {
    // Delta coding wraps modulo 2^16, as the players undo it.
    const auto delta = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v) - static_cast<std::uint16_t>(previous));
    s.U16(delta);
    previous = v;
  }
}

}  // namespace

bool WriteXm(const XmModule &m, std::vector<std::uint8_t> &out, std::string &error) {
  // Cleared before the check, so a failed call does not leave the bytes of an earlier one.
  out.clear();
  if (!Validate(m, error)) return false;
  ByteSink s(out);
  s.Text("Extended Module: ", 17);
  s.Text(m.name, 20);
  s.U8(0x1A);
  s.Text("grelbit soundtrack", 20);
  s.U16(0x0104);
  // The size counts itself: 4 bytes for it, eight 16-bit fields and the 256-byte order table make
  // 276.
  s.U32(kHeaderSize);
  s.U16(static_cast<unsigned>(m.orders.size()));
  s.U16(0);  // restart position
  s.U16(m.channels);
  s.U16(static_cast<unsigned>(m.patterns.size()));
  s.U16(static_cast<unsigned>(m.instruments.size()));
  s.U16(1);  // linear frequency table
  s.U16(m.speed);
  s.U16(m.tempo);
  for (std::size_t i = 0; i < 256; ++i) s.U8(i < m.orders.size() ? m.orders[i] : 0);
  for (const XmPattern &p : m.patterns) WritePattern(s, p);
  for (const XmInstrument &ins : m.instruments) WriteInstrument(s, ins);
  return true;
}

}  // namespace soundtrack
