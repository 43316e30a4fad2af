/*
 * Assembles MIDI file images in memory, byte by byte, and can put them on disk for code that needs
 * a path. TrackBuilder calls append encoded events to a body in call order; SmfBuilder wraps each
 * body in a chunk, and Build puts the header in front. Values are barely checked, and lengths and
 * counts can be set apart from the real data, so malformed files come out as readily as valid
 * ones.
 */
#include "support/SmfBuilder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zelbrin::test {

namespace {
// The two arguments must be different vectors: inserting a vector's own range into itself is
// undefined.
void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
}  // namespace

// Takes seven bits at a time from the low end and puts each higher group in front with its top bit
// set. 480 gives 83 60; zero still gives one byte, 00.
Bytes Vlq(uint32_t value) {
  Bytes groups{static_cast<uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0) groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return groups;
}

// Higher bytes that don't fit in n are dropped silently. Keep n at 4 or less, since shifting a
// 32-bit value by 32 or more is undefined.
Bytes BigEndian(uint32_t value, int n) {
  Bytes out;
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

TrackBuilder& TrackBuilder::Event(uint32_t delta, uint8_t status, uint8_t data1) {
  Append(body_, Vlq(delta));
  Append(body_, {status, data1});
  return *this;
}

TrackBuilder& TrackBuilder::Event(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
  Append(body_, Vlq(delta));
  Append(body_, {status, data1, data2});
  return *this;
}

// The reader takes the status from an earlier channel event, so the number of data bytes must suit
// that one.
TrackBuilder& TrackBuilder::Running(uint32_t delta, uint8_t data1) {
  Append(body_, Vlq(delta));
  body_.push_back(data1);
  return *this;
}

TrackBuilder& TrackBuilder::Running(uint32_t delta, uint8_t data1, uint8_t data2) {
  Append(body_, Vlq(delta));
  Append(body_, {data1, data2});
  return *this;
}

// Channels count from 0 and wrap at 16, so they can't spill into the event type; note and velocity
// go out unmasked.
TrackBuilder& TrackBuilder::NoteOn(uint32_t delta, uint8_t channel, uint8_t note, uint8_t velocity) {
  return Event(delta, static_cast<uint8_t>(0x90 | (channel & 0x0F)), note, velocity);
}

TrackBuilder& TrackBuilder::NoteOff(uint32_t delta, uint8_t channel, uint8_t note, uint8_t velocity) {
  return Event(delta, static_cast<uint8_t>(0x80 | (channel & 0x0F)), note, velocity);
}

TrackBuilder& TrackBuilder::Program(uint32_t delta, uint8_t channel, uint8_t program) {
  return Event(delta, static_cast<uint8_t>(0xC0 | (channel & 0x0F)), program);
}

TrackBuilder& TrackBuilder::Meta(uint32_t delta, uint8_t type, const Bytes& payload) {
  return MetaWithLength(delta, type, static_cast<uint32_t>(payload.size()), payload);
}

TrackBuilder& TrackBuilder::Meta(uint32_t delta, uint8_t type, const std::string& text) {
  return Meta(delta, type, Bytes(text.begin(), text.end()));
}

// The payload is written whole whatever the declared length. Declaring 10 for 3 bytes makes a
// reader swallow the next 7 bytes of the track.
TrackBuilder& TrackBuilder::MetaWithLength(uint32_t delta, uint8_t type, uint32_t declaredLength,
                                           const Bytes& payload) {
  Append(body_, Vlq(delta));
  Append(body_, {0xFF, type});
  Append(body_, Vlq(declaredLength));
  Append(body_, payload);
  return *this;
}

// Three bytes hold at most 16777215; 500000 becomes 07 A1 20.
TrackBuilder& TrackBuilder::Tempo(uint32_t delta, uint32_t microsPerQuarter) {
  return Meta(delta, 0x51, BigEndian(microsPerQuarter, 3));
}

// The denominator is a power of two: num 3 with denomPow2 2 means 3/4.
TrackBuilder& TrackBuilder::TimeSig(uint32_t delta, uint8_t num, uint8_t denomPow2, uint8_t clocks,
                                    uint8_t n32) {
  return Meta(delta, 0x58, Bytes{num, denomPow2, clocks, n32});
}

TrackBuilder& TrackBuilder::SysEx(uint32_t delta, const Bytes& bodyAfterF0) {
  return SysExWithLength(delta, static_cast<uint32_t>(bodyAfterF0.size()), bodyAfterF0);
}

// The length doesn't count the F0 itself, but does count a closing F7 in the body.
TrackBuilder& TrackBuilder::SysExWithLength(uint32_t delta, uint32_t declaredLength,
                                            const Bytes& bodyAfterF0) {
  Append(body_, Vlq(delta));
  body_.push_back(0xF0);
  Append(body_, Vlq(declaredLength));
  Append(body_, bodyAfterF0);
  return *this;
}

TrackBuilder& TrackBuilder::Escape(uint32_t delta, const Bytes& bytes) {
  Append(body_, Vlq(delta));
  body_.push_back(0xF7);
  Append(body_, Vlq(static_cast<uint32_t>(bytes.size())));
  Append(body_, bytes);
  return *this;
}

// Must be called explicitly; nothing else here ends a track.
TrackBuilder& TrackBuilder::EndOfTrack(uint32_t delta) {
  Append(body_, Vlq(delta));
  Append(body_, {0xFF, 0x2F, 0x00});
  return *this;
}

TrackBuilder& TrackBuilder::Raw(const Bytes& bytes) {
  Append(body_, bytes);
  return *this;
}

// Zero counts as a declaration too, because only a negative value means unset.
SmfBuilder& SmfBuilder::DeclaredTracks(uint16_t n) {
  declaredTracks_ = n;
  return *this;
}

SmfBuilder& SmfBuilder::HeaderLength(uint32_t n) {
  headerLength_ = n;
  return *this;
}

SmfBuilder& SmfBuilder::AddTrack(const TrackBuilder& track) {
  return AddTrackWithLength(track, static_cast<uint32_t>(track.Body().size()));
}

// Copies the body, so events added to the track afterwards don't reach the file.
SmfBuilder& SmfBuilder::AddTrackWithLength(const TrackBuilder& track, uint32_t declaredLength) {
  Append(chunks_, {'M', 'T', 'r', 'k'});
  Append(chunks_, BigEndian(declaredLength, 4));
  Append(chunks_, track.Body());
  ++trackCount_;
  return *this;
}

// Lands after the chunks added so far and leaves the track count alone.
SmfBuilder& SmfBuilder::Garbage(const Bytes& bytes) {
  Append(chunks_, bytes);
  return *this;
}

Bytes SmfBuilder::Build() const {
  Bytes out{'M', 'T', 'h', 'd'};
  Append(out, BigEndian(headerLength_, 4));
  Append(out, BigEndian(format_, 2));
  Append(out, BigEndian(static_cast<uint32_t>(declaredTracks_ >= 0 ? declaredTracks_ : trackCount_), 2));
  Append(out, BigEndian(division_, 2));
  // Pads a header declared longer than its six real bytes: 10 adds four zeros. The cap keeps a
  // huge declared length from producing a huge file.
  for (uint32_t i = 6; i < headerLength_ && i < 64; ++i) out.push_back(0);
  Append(out, chunks_);
  return out;
}

Bytes SmfBuilder::BuildRiff() const {
  const Bytes smf = Build();
  Bytes out{'R', 'I', 'F', 'F'};
  // The 12 covers "RMID", "data" and the data size field. RIFF sizes are little-endian, unlike
  // those in the MIDI file.
  const uint32_t riffSize = static_cast<uint32_t>(smf.size() + 12);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(riffSize >> (8 * i)));
  Append(out, {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(smf.size() >> (8 * i)));
  Append(out, smf);
  return out;
}

Bytes Truncate(Bytes bytes, size_t n) {
  if (n < bytes.size()) bytes.resize(n);
  return bytes;
}

std::string MakeTempDir() {
  std::string pattern = "/tmp/zelbrin-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string WriteTempFile(const Bytes& bytes, const std::string& name) {
  // Created on the first call and shared by the whole process, so reusing a name overwrites the
  // earlier file.
  static const std::string dir = MakeTempDir();
  const std::string path = dir + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace zelbrin::test
